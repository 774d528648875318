// Thesaurus files and the Thesaurus dialog. A file is decoded once into one
// text; entries hold offsets into it, so loading allocates per headword only
// its sort key.
#include "proofing/Thesaurus.h"
#include "proofing/ThesaurusForm.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/BaseForms.h"
#include "foundation/DialogWatch.h"
#include "foundation/GuiColors.h"
#include "foundation/HyperBox.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Units.h"
#include "platform/CodePages.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "platform/vcl/StdCtrls.h"
#include "proofing/Languages.h"
#include "proofing/ProofingSession.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckEdit.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

// Sort keys and lookups must be built with the same language, because Find compares keys byte for
// byte; Sort, Find and the dialog all ask here for that reason.
uint32_t UserLanguage()
{
    return GetUserDefaultLangID();
}

bool IsFile(const std::u16string& path)
{
    // Passing an error code makes a failed query count as "no file" instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(path)), ec);
}

bool IsBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

std::u16string Trimmed(std::u16string_view s)
{
    // Strips spaces alone; tabs and line breaks stay.
    size_t a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return std::u16string(s.substr(a, b - a));
}

}

// ---- data ------------------------------------------------------------------------------------

TThesData::TThesData(const std::u16string& path, bool systemFile)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    std::u16string text;
    if (systemFile) {
        // The text starts after the line that names the encoding.
        const size_t e = bytes.find_first_of("\r\n");
        // With no line break at all the body starts at the end of the buffer, so the text is
        // empty. The whole run of CR and LF is skipped, and the full buffer goes to the decoder
        // along with the body offset, which keeps the first line within its reach.
        size_t body = e == std::string::npos ? bytes.size() : e;
        while (body < bytes.size() && (bytes[body] == '\r' || bytes[body] == '\n'))
            ++body;
        text = DecodeDictionaryText(bytes, body);
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        // A data plugin must start with the UTF-8 byte order mark. The mark is cut off here, since
        // it would otherwise become part of the first headword.
        text = Utf8ToUtf16(std::string_view(bytes).substr(3));
    } else {
        Valid = false;
    }
    if (Valid)
        Parse(std::move(text));
    // Tested again rather than in an else, because Parse can clear Valid as well. The object
    // survives a bad file: entries read before the error stay and can still be found.
    if (!Valid)
        AskMessageBox("File \"" + Utf16ToUtf8(path) + "\" is not a valid data plugin.", mkError, mbOK);
}

// Cuts the text into entries, each a head line followed by its block of meaning lines. For
// "big|1\r\n(adj)|large\r\n" the bar is at 3 and the block starts at 7 with length 11, leaving out
// the final break; the next head would start at 20. The first malformed head line ends the parse.
void TThesData::Parse(std::u16string text)
{
    // Entries store positions in Text, so it must not change once they are filled.
    Text = std::move(text);
    Entries.clear();
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        // The head line: the word, '|', a positive count.
        const size_t bar = Text.find_first_of(u"\r\n|", i);
        // Fails when a line break comes before the bar, when no bar is left, or when the word is
        // empty.
        if (bar == std::u16string::npos || Text[bar] != u'|' || bar == i) {
            Valid = false;
            break;
        }
        size_t e = bar + 1;
        while (e < n && !IsBreak(Text[e]))
            ++e;
        const std::u16string_view countText(Text.data() + bar + 1, e - bar - 1);
        int64_t count = 0;
        // A count is accepted with one to nine decimal digits and nothing else, so "3 " and "+3"
        // make the file invalid.
        bool number = !countText.empty() && countText.size() < 10;
        for (char16_t c : countText) {
            if (c < u'0' || c > u'9') {
                number = false;
                break;
            }
            count = count * 10 + (c - u'0');
        }
        if (!number || count <= 0) {
            Valid = false;
            break;
        }
        // Taking the whole run of breaks treats CR LF as one line end and passes over blank lines.
        while (e < n && IsBreak(Text[e]))
            ++e;
        const size_t block = e;
        size_t end = e;
        // After each line, end stays just behind its text while e moves on to the next line. If
        // the text runs out before count lines are read, the loop stops and the entry keeps the
        // lines it has.
        for (int64_t k = 0; k < count && e < n; ++k) {
            while (e < n && !IsBreak(Text[e]))
                ++e;
            end = e;
            while (e < n && IsBreak(Text[e]))
                ++e;
        }
        Entries.push_back({uint32_t(i), uint32_t(bar - i), uint32_t(block), uint32_t(end - block)});
        i = e;
    }
    // Empty keys beside a non-empty entry list tell Find that the entries are unsorted.
    if (Valid)
        Sort();
    else
        FKeys.clear();
}

// Sorts a list of indexes instead of the entries, so that entries and keys can be put in the same
// order afterwards. For the file order dog, cat the index list becomes 1, 0, and both arrays are
// rebuilt from it. Find depends on FKeys[i] belonging to Entries[i].
void TThesData::Sort()
{
    const uint32_t lang = UserLanguage();
    FKeys.resize(Entries.size());
    // Word(i) reads through Entries, so the keys have to be made before the entries are
    // rearranged.
    for (size_t i = 0; i < Entries.size(); ++i)
        FKeys[i] = SortKeyNoCase(lang, Word(int(i)));
    std::vector<uint32_t> order(Entries.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A stable sort keeps headwords with equal keys in file order, and the lower bound in Find
    // then returns the first of them.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return FKeys[a] < FKeys[b]; });
    std::vector<TEntry> entries(Entries.size());
    std::vector<std::string> keys(Entries.size());
    for (size_t i = 0; i < order.size(); ++i) {
        entries[i] = Entries[order[i]];
        // Each index occurs once in order, so moving the key out does not disturb a later step.
        keys[i] = std::move(FKeys[order[i]]);
    }
    Entries = std::move(entries);
    FKeys = std::move(keys);
}

// Returns a view into Text that is good only as long as this object lives. The index is not
// checked, so callers must keep it below Count().
std::u16string_view TThesData::Word(int i) const
{
    const TEntry& e = Entries[size_t(i)];
    return std::u16string_view(Text).substr(e.WordStart, e.WordLength);
}

std::u16string_view TThesData::Block(int i) const
{
    const TEntry& e = Entries[size_t(i)];
    return std::u16string_view(Text).substr(e.BlockStart, e.BlockLength);
}

// Returns the entry's index, or -1 for an empty or unknown word. Blanks are not trimmed here;
// callers do that. The index stays valid while the data is loaded, which lets the dialog store it
// in links.
int TThesData::Find(std::u16string_view word) const
{
    if (word.empty())
        return -1;
    const uint32_t lang = UserLanguage();
    // Equal sizes mean the keys are in place and sorted, which the binary search needs.
    if (FKeys.size() == Entries.size()) {
        const std::string key = SortKeyNoCase(lang, word);
        auto it = std::lower_bound(FKeys.begin(), FKeys.end(), key);
        if (it != FKeys.end() && *it == key)
            return int(it - FKeys.begin());
        return -1;
    }
    // A file read only in part keeps its order: a plain search.
    for (int i = 0; i < Count(); ++i)
        if (CompareNoCase(lang, Word(i), word) == 0)
            return i;
    return -1;
}

// ---- files -------------------------------------------------------------------------------------

bool ThesaurusSupportsLanguage(int32_t language)
{
    static const int32_t supported[] = {0x02, 0x05, 0x06, 0x13, 0x09, 0x0C, 0x07, 0x08, 0x0E, 0x3C,
                                        0x10, 0x14, 0x15, 0x16, 0x19, 0x1B, 0x24, 0x0A, 0x1D, 0x22};
    // Comparing primary languages gives regional variants one answer: 0x0409 and 0x0809 both
    // reduce to 0x09.
    return std::find(std::begin(supported), std::end(supported), PrimaryLanguage(language)) != std::end(supported);
}

void SetSystemThesaurusFolder(const std::u16string& folder)
{
    ProofingSession.Thesauri.SystemFolder = folder;
    // File names are appended directly to the folder, hence the closing slash. An empty folder
    // stays empty, as a lone slash would point at the root.
    if (!ProofingSession.Thesauri.SystemFolder.empty() && ProofingSession.Thesauri.SystemFolder.back() != u'/')
        ProofingSession.Thesauri.SystemFolder += u'/';
}

std::u16string SystemThesaurusFileName(int32_t language)
{
    if (!ThesaurusSupportsLanguage(language))
        return {};
    // Every English language reads the American file.
    std::string locale = PrimaryLanguage(language) == LANG_ENGLISH ? "en_US" : LanguageLocaleName(uint32_t(language));
    if (locale.empty())
        return {};
    // The full locale is tried before the bare language: "de_AT" gives th_de_AT_v2.dat, then
    // th_de_v2.dat. A locale without an underscore yields the same name twice.
    for (const std::string& name : {"th_" + locale + "_v2.dat", "th_" + locale.substr(0, locale.find('_')) + "_v2.dat"}) {
        const std::u16string path = ProofingSession.Thesauri.SystemFolder + Utf8ToUtf16(name);
        if (IsFile(path))
            return path;
    }
    return {};
}

// Reads a file on first use and returns the stored object afterwards, so systemFile matters only
// on the first call for a path. An invalid file is stored too, which keeps its error message from
// coming up at every lookup.
TThesData& LoadedThesaurus(const std::u16string& path, bool systemFile)
{
    auto& slot = ProofingSession.Thesauri.Loaded[path];
    if (!slot)
        slot = std::make_unique<TThesData>(path, systemFile);
    return *slot;
}

void FreeThesauri()
{
    // References returned by LoadedThesaurus end here, so none may still be in use.
    ProofingSession.Thesauri.Loaded.clear();
}

// ---- dialog ------------------------------------------------------------------------------------

TThesForm::TThesForm(TComponent* AOwner, TThesData& data, const std::u16string& word, int32_t language)
    : TStdDlgForm(AOwner), Data(data), InitialWord(word), CurrentWord(word)
{
    auto S = [](int v) { return ScaleByUIFont(v); };
    std::u16string name = GetLanguageDisplayName(uint32_t(language));
    SetCaption(u"Thesaurus - " + name);
    SetHelpTopic(228050);
    BorderIcons = TBorderIcons{biSystemMenu};
    // Height of the button row, taken off the list's height below so that the list ends above the
    // buttons.
    const int buttons = FButtons->ButtonHeight + 2 * FButtons->BottomMargin;
    SetClientSize(S(630), S(380));
    LookupEdt = new TEdit(this);
    LookupEdt->SetParent(this);
    LookupEdt->SetBounds(S(10), S(28), S(250), S(21));
    LookupBx = new TListBox(this);
    LookupBx->SetParent(this);
    LookupBx->SetBounds(S(10), S(54), S(250), std::min(S(277), S(380) - buttons - S(54)));
    DefLbl = new TLabel(this);
    DefLbl->SetParent(this);
    DefLbl->SetCaption(u"Definitions:");
    DefLbl->SetLeft(S(270));
    DefLbl->SetTop(S(10));
    DefLbl->AdjustBounds();
    DefBox = new THyperBox(this);
    DefBox->SetParent(this);
    // The box starts level with the edit field, ends level with the list, and leaves a right
    // margin equal to the list's left one. Unscaled, its width is 630 - 270 - 10 = 350.
    DefBox->SetBounds(DefLbl->Left(), LookupEdt->Top(), ClientWidth() - DefLbl->Left() - LookupBx->Left(),
                      LookupBx->Top() + LookupBx->Height() - LookupEdt->Top());
    DefBox->ApplyGuiColors();
    DefBox->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT, bool) { LinkClick(link); };
    FButtons->CreateButtons();
    FButtons->OkButton->SetCaption(u"Insert");
    FButtons->CancelButton->SetCaption(u"Close");
    LookupEdt->OnChange = [this](TObject*) { LookupEdtChange(); };
    LookupBx->OnChange = [this](TObject*) { LookupBxClick(); };
    Position = poMainFormCenter;
    SetActiveControl(LookupEdt);
}

// Writes one synonym, as a link when it has an entry of its own and is not the word already shown.
// Blanks around the word are copied outside the link. The link carries id 0 and the entry index,
// which LinkClick reads back.
void TThesForm::AppendSynonym(std::u16string& out, std::u16string_view word) const
{
    size_t a = 0, b = word.size();
    while (a < b && word[a] == u' ')
        ++a;
    while (b > a && word[b - 1] == u' ')
        --b;
    const std::u16string_view core = word.substr(a, b - a);
    out.append(word.substr(0, a));
    const int entry = core.empty() ? -1 : Data.Find(core);
    if (entry >= 0 && CompareNoCase(UserLanguage(), core, CurrentWord) != 0)
        out += FormatHyperLink2(0, entry, std::u16string(core));
    else
        out.append(core);
    out.append(word.substr(b));
}

// Turns one meaning line into display text. "(adj)|large|huge (very big)" becomes "(adj) large,
// huge (very big)": large and huge go through AppendSynonym, while the note in parentheses is
// copied as plain text.
void TThesForm::AppendMeaning(std::u16string& out, std::u16string_view line) const
{
    const size_t bar = line.find(u'|');
    const std::u16string_view head = line.substr(0, bar);
    const size_t open = head.find(u'('), close = head.find(u')');
    // A head with a parenthesized part is cut down to it, so "x (noun) y" shows "(noun)". If
    // either parenthesis is absent or they come in the wrong order, the whole head is shown.
    const std::u16string_view label =
        open != std::u16string_view::npos && close != std::u16string_view::npos && close > open
            ? head.substr(open, close - open + 1)
            : head;
    out.append(label);
    out += u' ';
    if (bar == std::u16string_view::npos)
        return;
    const std::u16string_view rest = line.substr(bar + 1);
    int depth = 0;
    // Start of the synonym being collected, or npos when there is none.
    size_t pending = std::u16string_view::npos;
    // Writes out the collected synonym, if any, and forgets it. With nothing pending it does
    // nothing, so an empty field produces no link.
    auto end = [&](size_t at) {
        if (pending != std::u16string_view::npos)
            AppendSynonym(out, rest.substr(pending, at - pending));
        pending = std::u16string_view::npos;
    };
    for (size_t i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i];
        if (c == u'(') {
            // Text in parentheses goes straight to the output, so the synonym before it has to be
            // written first to keep the order.
            if (depth == 0)
                end(i);
            ++depth;
            out += c;
        } else if (c == u')') {
            if (depth > 0) {
                out += c;
                --depth;
            } else if (pending == std::u16string_view::npos) {
                // A closing parenthesis without an opening one counts as an ordinary character and
                // can start a synonym.
                pending = i;
            }
        } else if (c == u'|') {
            end(i);
            // A bar at the very end of the line adds no comma.
            if (i + 1 < rest.size())
                out += u", ";
        } else if (depth > 0) {
            out += c;
        } else if (pending == std::u16string_view::npos) {
            pending = i;
        }
    }
    // The last synonym usually has no bar after it to close it.
    end(rest.size());
}

// Builds the text of the definitions box from CurrentWord and History. The lookup uses the trimmed
// word, while the "No definitions" message quotes the word as typed.
std::u16string TThesForm::Definitions() const
{
    const std::u16string key = Trimmed(CurrentWord);
    const int entry = Data.Find(key);
    if (entry < 0)
        return CurrentWord.empty() ? u"Specify text to lookup."
                                   : u"No definitions for \"" + CurrentWord + u"\".";
    // Works on a copy because the line breaks are rewritten. The views in lines point into this
    // copy, so it must stay unchanged from then on.
    std::u16string block(Data.Block(entry));
    for (char16_t& c : block)
        if (c == u'\n')
            c = u'\r';
    std::vector<std::u16string_view> lines;
    for (size_t i = 0; i < block.size();) {
        size_t e = block.find(u'\r', i);
        if (e == std::u16string::npos)
            e = block.size();
        // CR LF has turned into two CRs by now; dropping the empty piece between them keeps the
        // numbering free of gaps.
        if (e > i)
            lines.push_back(std::u16string_view(block).substr(i, e - i));
        i = e + 1;
    }
    std::u16string out;
    if (!History.empty()) {
        out += hbBold;
        // Link id 1 means "go back" in LinkClick; synonyms use id 0.
        out += FormatHyperLink(1, u"<-- Go back");
        out += hbBold;
        out += hbLineBreak;
    }
    out += hbLineBreak;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines.size() > 1) {
            out += hbBold;
            out += Utf8ToUtf16(std::to_string(i + 1));
            out += u". ";
            out += hbBold;
        }
        AppendMeaning(out, lines[i]);
        out += hbLineBreak;
        out += hbLineBreak;
    }
    return out;
}

// Brings every control in line with CurrentWord. Callers change CurrentWord and History first and
// then call this; it also has to run once before the dialog is shown.
void TThesForm::Refresh()
{
    // While Ready is false the change handlers return at once. Otherwise an event raised by
    // setting the text or items below could clear History or start a nested refresh.
    Ready = false;
    // When the user is typing, the field already holds CurrentWord and is left alone.
    if (LookupEdt->Text() != CurrentWord) {
        DefTopRow = 0;
        LookupEdt->SetText(CurrentWord);
    }
    const std::u16string key = Trimmed(CurrentWord);
    const uint32_t lang = UserLanguage();
    // Suggestions: entries sharing the key's first L, L - 1, L - 2 letters.
    SuggestionIndexes.clear();
    std::vector<bool> taken(size_t(Data.Count()), false);
    // For "house" the passes use 5, 4 and 3 letters; for "at" they use 2 and 1; an empty key runs
    // none. Longer matches therefore come first in the list, and the limit of 128 covers all
    // passes together.
    for (size_t prefix = key.size(); prefix > 0 && prefix + 2 >= key.size() && SuggestionIndexes.size() < 128;
         --prefix) {
        const std::u16string_view p = std::u16string_view(key).substr(0, prefix);
        for (int i = 0; i < Data.Count() && SuggestionIndexes.size() < 128; ++i) {
            // An entry matching a longer prefix matches the shorter ones as well, and would be
            // listed again without this mark.
            if (taken[size_t(i)])
                continue;
            const std::u16string_view w = Data.Word(i);
            if (w.size() < prefix)
                continue;
            // Plain letters decide at once; the collation decides the rest.
            bool maybe = true;
            for (size_t j = 0; j < prefix && maybe; ++j) {
                const char16_t a = w[j], b = p[j];
                // A position with a non-ASCII character on either side cannot rule the entry out,
                // so it is left to the collation.
                if (a < 0x80 && b < 0x80) {
                    const char16_t la = a >= u'A' && a <= u'Z' ? char16_t(a + 32) : a;
                    const char16_t lb = b >= u'A' && b <= u'Z' ? char16_t(b + 32) : b;
                    maybe = la == lb;
                }
            }
            if (!maybe || CompareNoCase(lang, w.substr(0, prefix), p) != 0)
                continue;
            // The word being looked up is no suggestion for itself.
            if (CompareNoCase(lang, w, CurrentWord) == 0)
                continue;
            taken[size_t(i)] = true;
            SuggestionIndexes.push_back(i);
        }
    }
    std::vector<std::u16string> items;
    for (int i : SuggestionIndexes)
        items.emplace_back(Data.Word(i));
    if (items.empty()) {
        // This placeholder has no counterpart in SuggestionIndexes, so the range check in
        // LookupBxClick would reject a click on it.
        LookupBx->SetItems({u"(No suggestions)"});
        LookupBx->SetEnabled(false);
    } else {
        LookupBx->SetItems(items);
        LookupBx->SetEnabled(true);
    }
    DefBox->SetText(Definitions());
    // The lower bound of 1 protects the division below from a zero line height.
    const int lineHeight = std::max(1, DefBox->GetLineHeight());
    DefBox->VisibleRows = std::max(1, (DefBox->Height() - 8) / lineHeight);
    DefBox->Layout(0, &DefTopRow);
    DefBox->Invalidate();
    // Insert is offered only when there is a word and it differs from the one the dialog was
    // opened with.
    FButtons->OkButton->SetEnabled(!CurrentWord.empty() && CurrentWord != InitialWord);
    Ready = true;
}

// Follows a link and keeps the trail. From "big", clicking "large" stores "big" in History and
// shows "large"; going back shows "big" and leaves History empty. The link is read before Refresh,
// which replaces the text it came from.
void TThesForm::LinkClick(THyperBoxHLink* link)
{
    if (!link)
        return;
    if (link->Id == 1) {
        if (History.empty())
            return;
        CurrentWord = History.back();
        History.pop_back();
    } else if (link->Id == 0 && link->Id2 >= 0 && link->Id2 < Data.Count()) {
        History.push_back(CurrentWord);
        CurrentWord = std::u16string(Data.Word(link->Id2));
    } else {
        return;
    }
    Refresh();
}

// Typing starts a new search, so the trail is dropped. The scroll position is reset here because
// Refresh does so only when it has to change the field's text.
void TThesForm::LookupEdtChange()
{
    if (!Ready)
        return;
    CurrentWord = LookupEdt->Text();
    History.clear();
    DefTopRow = 0;
    Refresh();
}

void TThesForm::LookupBxClick()
{
    if (!Ready)
        return;
    const int i = LookupBx->ItemIndex();
    if (i < 0 || i >= int(SuggestionIndexes.size()))
        return;
    if (!CurrentWord.empty())
        History.push_back(CurrentWord);
    // List rows and SuggestionIndexes share one order, so the row number selects the entry. The
    // word is copied before Refresh rebuilds that list.
    CurrentWord = std::u16string(Data.Word(SuggestionIndexes[size_t(i)]));
    Refresh();
}

namespace {

void OfferThesaurusModule(int32_t language)
{
    RemoveMissingLanguage(language);
    QueueMissingLanguage(language);
    TMissingLanguages& missing = MissingProofingLanguages();
    // size() - 1 would wrap around on an empty list, hence the test; otherwise the cursor is
    // pulled back to the last element if it lies beyond it.
    if (!missing.Ids.empty())
        missing.Cursor = std::min(missing.Cursor, missing.Ids.size() - 1);
    MsgBoxes.PlainOnce = true;
    OfferProofingModuleDownload(false);
}

}

// Runs the dialog and returns the chosen word without outer spaces. The result is empty when the
// language is unsupported, no file is found, or the dialog ends with anything but Insert.
std::u16string ShowThesaurus(const std::u16string& word, int32_t language)
{
    if (!ThesaurusSupportsLanguage(language)) {
        AskMessageBox("Sorry, but the thesaurus tool is not yet available for language " +
                          Utf16ToUtf8(GetLanguageDisplayName(uint32_t(language))) + ".",
                      mkWarning, mbOK);
        return {};
    }
    std::u16string path = GetThesaurusFileName(language);
    bool system = false;
    // A path already loaded is accepted without looking at the disk. The system flag must change
    // together with the path, since it decides how the file is decoded.
    if (path.empty() || (!ProofingSession.Thesauri.Loaded.count(path) && !IsFile(path))) {
        path = SystemThesaurusFileName(language);
        system = true;
    }
    if (path.empty()) {
        OfferThesaurusModule(language);
        return {};
    }
    TThesData& data = LoadedThesaurus(path, system);
    TThesForm f(nullptr, data, word, language);
    // Fills the controls and sets Ready, without which the change handlers ignore input.
    f.Refresh();
    if (ShowDialog(f) != mrOk)
        return {};
    return Trimmed(f.CurrentWord);
}
