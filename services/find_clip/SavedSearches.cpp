#include "services/find_clip/SavedSearches.h"

#include <algorithm>
#include <cctype>
#include <unicode/uchar.h>

#include "document/DescribeFormat.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "editing/OpsCommon.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "foundation/Languages.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Utils.h"
#include "foundation/ValEdit.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindWindow.h"

namespace {

// The saved searches, read from the settings at the first use.
struct TSavedSearchList {
    std::vector<TSavedSearch> Items;
    bool Loaded = false;
};
TSavedSearchList& List()
{
    static TSavedSearchList list;
    return list;
}

// Case-insensitive order of names.
int CompareNames(const std::u16string& a, const std::u16string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const UChar32 x = u_foldCase(a[i], U_FOLD_CASE_DEFAULT), y = u_foldCase(b[i], U_FOLD_CASE_DEFAULT);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string Trimmed(const std::u16string& s)
{
    const size_t a = s.find_first_not_of(u' ');
    if (a == std::u16string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(u' ') - a + 1);
}

void PlaceCaretAtStart(TDoc& doc)
{
    TDocRange text{};
    GetSearchTextRange(doc, text);
    SelectionRanges(doc).SetSingleRange(text.Start.Par, text.Start.Offset, text.Start.Par, text.Start.Offset);
    doc.SelAnchor = text.Start;
    CaretOf(doc) = text.Start;
}

} // namespace

std::vector<TSavedSearch>& SavedSearches()
{
    TSavedSearchList& list = List();
    if (!list.Loaded) {
        list.Loaded = true;
        LoadSavedSearches();
    }
    return list.Items;
}

std::vector<std::u16string>& Batches()
{
    static std::vector<std::u16string> list;
    return list;
}

void SortSavedSearches()
{
    std::vector<TSavedSearch>& l = SavedSearches();
    std::stable_sort(l.begin(), l.end(),
                     [](const TSavedSearch& a, const TSavedSearch& b) { return CompareNames(a.Name, b.Name) < 0; });
}

TSavedSearch* FindSavedSearch(const std::u16string& name)
{
    for (TSavedSearch& s : SavedSearches())
        if (CompareNames(s.Name, name) == 0)
            return &s;
    return nullptr;
}

std::u16string SavedSearchHeader(const TSavedSearch& s)
{
    std::u16string h = u"4";
    h.push_back(s.Flags & foExact ? u'1' : u'0');
    h.push_back(s.Flags & foWholeWords ? u'1' : u'0');
    h.push_back(s.Flags & foWildcards ? u'1' : u'0');
    h.push_back(s.More ? u'1' : u'0');
    return h + s.Name;
}

bool ReadSavedSearchHeader(const std::u16string& header, TSavedSearch& s)
{
    if (header.size() < 6 || header[0] < u'4' || header[0] > u'9')
        return false;
    const size_t flags = size_t(header[0] - u'0');
    s.Flags = uint8_t((header[1] == u'1' ? foExact : 0) | (header[2] == u'1' ? foWholeWords : 0) |
                      (header[3] == u'1' ? foWildcards : 0));
    s.More = header[4] == u'1' ? 1 : 0;
    s.Name = header.size() > flags + 1 ? header.substr(flags + 1) : std::u16string();
    return true;
}

std::string SavedSearchesToRtf(const std::vector<TSavedSearch>& list)
{
    if (list.empty())
        return {};
    TDoc* doc = NewDocWithoutForm();
    bool first = true;
    auto add = [&](const std::u16string& text) {
        TPar* p = first ? doc->Par(0) : NewParagraph(doc);
        p->Format = DefaultParFormat;
        // Line breaks of a text stay inside its paragraph.
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        if (!first) {
            doc->Paragraphs->Add(p);
            ++doc->StorySize[stMain];
        }
        first = false;
    };
    for (const TSavedSearch& s : list) {
        add(SavedSearchHeader(s));
        add(s.FindText);
        add(s.Find.Style);
        add(s.ReplaceText);
        add(s.Replace.Style);
    }
    TMemory mem;
    TDocRange all{};
    GetMainTextRange(*doc, all);
    std::string out;
    if (SaveRangeAsRtf(*doc, all, mem))
        out.assign(reinterpret_cast<const char*>(mem.Data()), size_t(mem.Length()));
    delete doc;
    // Stored on one line: a backslash before a line end becomes \par.
    std::string flat;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\\' && i + 1 < out.size() && (out[i + 1] == '\r' || out[i + 1] == '\n')) {
            flat += "\\par ";
            ++i;
            if (i + 1 < out.size() && out[i] == '\r' && out[i + 1] == '\n')
                ++i;
            continue;
        }
        // Other line ends mean nothing in RTF, except that one ends a control word.
        if (out[i] != '\r' && out[i] != '\n') {
            flat.push_back(out[i]);
            continue;
        }
        size_t k = flat.size();
        while (k > 0 && (std::isalnum(static_cast<unsigned char>(flat[k - 1])) || flat[k - 1] == '-'))
            --k;
        if (k > 0 && k < flat.size() && flat[k - 1] == '\\')
            flat.push_back(' ');
    }
    return flat;
}

std::vector<TSavedSearch> SavedSearchesFromRtf(const std::string& rtf)
{
    std::vector<TSavedSearch> out;
    if (rtf.empty())
        return out;
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    o.Format = dfmtRtf;
    if (doc->Open(o)) {
        int32_t n = doc->StorySize[stMain];
        // A last empty paragraph the reader adds is not part of the list.
        if (n % 5 == 1 && doc->GetParLength(n - 1) <= 1)
            --n;
        if (n % 5 == 0) {
            for (int32_t p = 0; p + 4 < n; p += 5) {
                TSavedSearch s;
                if (!ReadSavedSearchHeader(editops::ParText(*doc, p), s))
                    break;
                s.FindText = editops::ParText(*doc, p + 1);
                s.Find.Style = editops::ParText(*doc, p + 2);
                s.ReplaceText = editops::ParText(*doc, p + 3);
                s.Replace.Style = editops::ParText(*doc, p + 4);
                out.push_back(std::move(s));
            }
        }
    }
    delete doc;
    return out;
}

void LoadSavedSearches()
{
    List().Loaded = true;
    if (const TGeneralOptions* g = LiveOptions().General) {
        SavedSearches() = SavedSearchesFromRtf(g->SavedSearches);
        SortSavedSearches();
        Batches().clear();
        for (std::u16string& line : SplitLines(g->BFR))
            if (!line.empty())
                Batches().push_back(std::move(line));
        SortBatches(Batches());
    }
}

void StoreSavedSearches()
{
    TGeneralOptions* g = LiveOptions().General;
    if (!g)
        return;
    g->SavedSearches = SavedSearchesToRtf(SavedSearches());
    std::u16string all;
    for (const std::u16string& b : Batches()) {
        if (!all.empty())
            all += u"\r\n";
        all += b;
    }
    g->BFR = all;
}

TFindFormatWords DescribeFindFormat(const TFindFormat& f, bool replacement)
{
    TFindFormatWords w;
    const std::u16string lead = replacement ? u"Format found text with " : u"Search for ";
    std::string text;
    TCharFormat cf = f.Char;
    cf[cpLanguage] = PropUndefined;
    if (!IsCharFormatUndefined(cf)) {
        DescribeFormat(&cf, nullptr, ", ", text, 0);
        w.Font = lead + zrv::platform::Utf8ToUtf16(text);
    }
    if (f.Char[cpLanguage] != PropUndefined) {
        const std::u16string name = GetLanguageName(f.Char[cpLanguage]);
        w.Language = replacement ? u"Mark found text with the \"" + name + u"\" language"
                                 : u"Search for text marked with the \"" + name + u"\" language";
    }
    TParFormat pf = f.Par;
    for (int attr : {int(ppStyle), int(ppList), int(ppListLevel), int(ppInTable), int(ppCollapsed)})
        SetParAttrUndefined(pf, attr);
    if (!IsParFormatUndefined(pf)) {
        DescribeFormat(nullptr, &pf, ", ", text, 0);
        w.Paragraph = lead + zrv::platform::Utf8ToUtf16(text);
    }
    if (!f.Style.empty())
        w.Style = replacement ? u"Apply \"" + f.Style + u"\" style to found text"
                              : u"Search for \"" + f.Style + u"\" style";
    return w;
}

std::u16string DescribeSavedSearch(const TSavedSearch& s)
{
    std::u16string out;
    auto line = [&](const std::u16string& text) { out += text + u"\r\n"; };
    auto gap = [&] {
        if (!out.empty())
            line(u"");
    };
    auto format = [&](const TFindFormat& f, bool replacement) {
        if (f.Empty())
            return;
        gap();
        const TFindFormatWords w = DescribeFindFormat(f, replacement);
        for (const std::u16string* part : {&w.Font, &w.Language, &w.Paragraph, &w.Style})
            if (!part->empty())
                line(*part + u".");
    };
    if (!s.FindText.empty()) {
        line(u"Find what:");
        line(s.FindText);
    }
    format(s.Find, false);
    if (!s.ReplaceText.empty()) {
        gap();
        line(u"Replace with:");
        line(s.ReplaceText);
    }
    format(s.Replace, true);
    std::u16string options;
    auto option = [&](const char16_t* o) {
        if (!options.empty())
            options += u", ";
        options += o;
    };
    if ((s.Flags & foWholeWords) && !(s.Flags & foWildcards))
        option(u"whole words");
    if (s.Flags & foExact)
        option(u"exact match");
    if (s.Flags & foWildcards)
        option(u"use wildcards");
    if (!options.empty()) {
        gap();
        line(u"Options: " + options + u".");
    }
    while (!out.empty() && out.back() < 32)
        out.pop_back();
    return out;
}

void ApplySavedSearch(const TSavedSearch& s)
{
    TFindWindowState& w = FindWindowState();
    w.More = s.More;
    SearchOptions.Flags = uint8_t((SearchOptions.Flags & ~(foExact | foWholeWords | foWildcards)) |
                              (s.Flags & (foExact | foWholeWords | foWildcards)));
    w.FindText = s.FindText;
    w.ReplaceText = s.ReplaceText;
    SearchOptions.Find = s.Find;
    SearchOptions.Replace = s.Replace;
    SearchOptions.UseFind = !s.Find.Empty();
    SearchOptions.UseReplace = !s.Replace.Empty();
}

TSavedSearch CaptureSavedSearch()
{
    const TFindWindowState& w = FindWindowState();
    TSavedSearch s;
    s.More = w.More;
    s.Flags = uint8_t(SearchOptions.Flags & (foExact | foWholeWords | foWildcards));
    s.FindText = w.FindText;
    if (SearchOptions.UseFind)
        s.Find = SearchOptions.Find;
    if (w.More) {
        s.ReplaceText = w.ReplaceText;
        if (SearchOptions.UseReplace)
            s.Replace = SearchOptions.Replace;
    }
    return s;
}

std::string CheckSearchName(const std::u16string& name, const std::u16string* keep)
{
    if (Trimmed(name).empty())
        return "This value cannot be blank.";
    if (name.find(u'|') != std::u16string::npos)
        return "'|' not allowed.";
    if (FindSavedSearch(name) && !(keep && CompareNames(*keep, name) == 0))
        return "This name is already used by another saved search.";
    return {};
}

std::string CheckBatchName(const std::vector<std::u16string>& batches, const std::u16string& name,
                           const std::u16string* keep)
{
    if (Trimmed(name).empty())
        return "This value cannot be blank.";
    if (name.find(u'|') != std::u16string::npos)
        return "'|' not allowed.";
    for (const std::u16string& b : batches) {
        const std::u16string n = b.substr(0, b.find(u'|'));
        if (CompareNames(n, name) == 0 && !(keep && CompareNames(*keep, name) == 0))
            return "A Batch Find & Replace with this name already exists.";
    }
    return {};
}

std::vector<std::u16string> SplitBatch(const std::u16string& entry)
{
    return SplitAt(entry, u"|");
}

void SortBatches(std::vector<std::u16string>& batches)
{
    auto name = [](const std::u16string& e) { return e.substr(0, e.find(u'|')); };
    std::stable_sort(batches.begin(), batches.end(),
                     [&](const std::u16string& a, const std::u16string& b) { return CompareNames(name(a), name(b)) < 0; });
}

int TBatchEdit::CurrentIndex() const
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].substr(0, List[i].find(u'|')) == Current)
            return int(i);
    return -1;
}

std::vector<std::u16string> TBatchEdit::Items() const
{
    const int i = CurrentIndex();
    if (i < 0)
        return {};
    std::vector<std::u16string> parts = SplitBatch(List[size_t(i)]);
    parts.erase(parts.begin());
    return parts;
}

void TBatchEdit::Select(int index)
{
    if (index < 0 || index >= int(List.size())) {
        Current.clear();
        Item = -1;
        return;
    }
    const std::u16string& e = List[size_t(index)];
    Current = e.substr(0, e.find(u'|'));
    Item = Items().empty() ? -1 : 0;
}

namespace {

std::u16string JoinBatch(const std::u16string& name, const std::vector<std::u16string>& items)
{
    std::u16string e = name;
    for (const std::u16string& s : items)
        e += u"|" + s;
    return e;
}

} // namespace

void TBatchEdit::New(const std::u16string& name)
{
    List.push_back(name);
    SortBatches(List);
    Current = name;
    Item = -1;
}

void TBatchEdit::Rename(const std::u16string& name)
{
    const int i = CurrentIndex();
    if (i < 0)
        return;
    List[size_t(i)] = JoinBatch(name, Items());
    SortBatches(List);
    Current = name;
}

void TBatchEdit::Duplicate(const std::u16string& name)
{
    if (CurrentIndex() < 0)
        return;
    List.push_back(JoinBatch(name, Items()));
    SortBatches(List);
    Current = name;
    Item = Items().empty() ? -1 : 0;
}

void TBatchEdit::Delete()
{
    const int i = CurrentIndex();
    if (i < 0)
        return;
    List.erase(List.begin() + i);
    Select(std::min(i, int(List.size()) - 1));
}

void TBatchEdit::Include(const std::u16string& search)
{
    const int i = CurrentIndex();
    if (i < 0)
        return;
    List[size_t(i)] += u"|" + search;
    Item = int(Items().size()) - 1;
}

void TBatchEdit::Move(int delta)
{
    const int i = CurrentIndex();
    std::vector<std::u16string> items = Items();
    const int to = Item + delta;
    if (i < 0 || Item < 0 || to < 0 || to >= int(items.size()))
        return;
    std::swap(items[size_t(Item)], items[size_t(to)]);
    List[size_t(i)] = JoinBatch(Current, items);
    Item = to;
}

void TBatchEdit::Exclude()
{
    const int i = CurrentIndex();
    std::vector<std::u16string> items = Items();
    if (i < 0 || Item < 0 || Item >= int(items.size()))
        return;
    items.erase(items.begin() + Item);
    List[size_t(i)] = JoinBatch(Current, items);
    Item = std::min(Item, int(items.size()) - 1);
}

std::string TBatchEdit::Check()
{
    const std::u16string keptCurrent = Current;
    const int keptItem = Item;
    for (size_t i = 0; i < List.size(); ++i) {
        Select(int(i));
        const std::vector<std::u16string> items = Items();
        if (items.empty())
            return "A batch find & replace must include saved searches.";
        for (size_t k = 0; k < items.size(); ++k) {
            if (!FindSavedSearch(items[k])) {
                Item = int(k);
                return "No saved search named '" + zrv::platform::Utf16ToUtf8(items[k]) + "'.";
            }
        }
    }
    Current = keptCurrent;
    Item = keptItem;
    return {};
}

bool RunBatch(const std::u16string& entry, const std::vector<TDoc*>& docs, int32_t& total, std::u16string& missing)
{
    total = 0;
    const std::vector<std::u16string> parts = SplitBatch(entry);
    std::vector<TSavedSearch> searches;
    for (size_t i = 1; i < parts.size(); ++i) {
        const TSavedSearch* s = FindSavedSearch(parts[i]);
        if (!s) {
            missing = parts[i];
            return false;
        }
        searches.push_back(*s);
    }
    const TSavedSearch kept = CaptureSavedSearch();
    const uint8_t keptFlags = SearchOptions.Flags;
    SearchOptions.Flags &= uint8_t(~foBackwards);
    bool escaped = false;
    for (auto it = docs.rbegin(); it != docs.rend() && !escaped; ++it) {
        TDoc& doc = **it;
        FindCommandServices.ActivateDoc(doc);
        if (IsEditingHeaderFooter(doc))
            FindCommandServices.RunCommand(cmHeaderFooter);
        const int stepsBefore = HistoryCount(&doc);
        for (const TSavedSearch& s : searches) {
            ApplySavedSearch(s);
            PlaceCaretAtStart(doc);
            SearchStateOf(doc).ScopeKind = 0;
            PrepareScope(doc);
            int32_t count = 0;
            if (!ReplaceAll(doc, true, true, &count))
                escaped = true;
            total += count;
            if (escaped)
                break;
        }
        // One Undo reverts the batch in this document.
        for (int i = stepsBefore + 1; i < HistoryCount(&doc); ++i)
            HistoryStep(&doc, i)->OpFlags |= opChained;
    }
    ApplySavedSearch(kept);
    SearchOptions.Flags = keptFlags;
    return !escaped;
}

bool AcceptSaveSearchName(const std::u16string& name)
{
    if (Trimmed(name).empty()) {
        AskMessageBox("This value cannot be blank.", mkError, mbOK);
        return false;
    }
    // A name with "|" could never be part of a batch.
    if (name.find(u'|') != std::u16string::npos) {
        AskMessageBox("'|' not allowed.", mkError, mbOK);
        return false;
    }
    if (FindSavedSearch(name))
        return AskMessageBox("This name is already used by another saved search. Replace that saved search with the "
                             "current search?",
                             mkConfirmation, mbYes | mbNo) != mrNo;
    return true;
}

bool SaveCurrentSearch()
{
    TSavedSearch s = CaptureSavedSearch();
    for (const TSavedSearch& other : SavedSearches()) {
        if (other.Flags == s.Flags && other.FindText == s.FindText && other.ReplaceText == s.ReplaceText &&
            other.Find == s.Find && other.Replace == s.Replace) {
            const std::string question = "The current search has already been saved as \"" +
                                         zrv::platform::Utf16ToUtf8(other.Name) +
                                         "\". Save the current search under a new name anyway?";
            if (AskMessageBox(question, mkConfirmation, mbYes | mbNo) != mrYes)
                return false;
            break;
        }
    }
    std::u16string name = s.FindText;
    if (!EditStringDialog(name, u"Save Search As...", AcceptSaveSearchName))
        return false;
    s.Name = name;
    std::vector<TSavedSearch>& list = SavedSearches();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TSavedSearch& o) { return CompareNames(o.Name, name) == 0; }),
               list.end());
    list.push_back(std::move(s));
    SortSavedSearches();
    StoreSavedSearches();
    return true;
}
