#include "dialogs/FieldDialog.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/FieldKinds.h"

#include <algorithm>
#include <memory>

#include "dialogs/DateTimeDialog.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/HeaderFooter.h"
#include "foundation/DialogWatch.h"
#include "foundation/EntryPoints.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Format.h"


const TFieldEntry FieldEntries[FieldEntryCount] = {
    {ftTitle, 0, nullptr, u"Document Title", u"The document title as found in the \"File | Properties...\" dialog"},
    {ftSubject, 0, nullptr, u"Document Subject",
     u"The document subject as found in the \"File | Properties...\" dialog"},
    {ftComments, 0, nullptr, u"Document Comments", u"The comments found in the \"File | Properties...\" dialog"},
    {ftKeywords, 0, nullptr, u"Document Keywords", u"The keywords found in the \"File | Properties...\" dialog"},
    {ftAuthor, 0, nullptr, u"Document Author", u"The author's name as found in the \"File | Properties...\" dialog"},
    {ftLastSavedBy, 0, nullptr, u"Last Saved By", u"The name of the user who last saved the document"},
    {ftFileName, 0, nullptr, u"Document Filename", u"The document filename (not including path)"},
    {ftFileName, 0, u"\\p", u"Document Filename (including path)", u"The document filename (including path)"},
    {ftFileSize, fkNumber, nullptr, u"Document File Size (in bytes)", u"The document size in bytes"},
    {ftFileSize, fkNumber, u"\\k", u"Document File Size (in kilobytes)", u"The document size in kilobytes"},
    {ftCreateDate, fkDate, nullptr, u"Creation Date",
     u"The date and time when the document was first saved (\"Created\" item in the \"Tools | Word Count...\" "
     u"dialog)"},
    {ftSaveDate, fkDate, nullptr, u"Last Save Date",
     u"The date and time when the document was last saved (\"Modified\" item in the \"Tools | Word Count...\" "
     u"dialog)"},
    {ftPrintDate, fkDate, nullptr, u"Print Date",
     u"The date and time when the document was last printed (\"Last printed\" item in the \"Tools | Word "
     u"Count...\" dialog)"},
    {ftDate, fkDate, nullptr, u"Current Date", u"The system current date"},
    {ftTime, fkTime, nullptr, u"Current Time", u"The system current time"},
    {ftNumPages, fkNumber, nullptr, u"Page Count",
     u"The document total number of pages (as found in the \"Tools | Word Count...\" dialog)"},
    {ftNumWords, fkNumber, nullptr, u"Word Count",
     u"The document total number of words (as found in the \"Tools | Word Count...\" dialog)"},
    {ftNumChars, fkNumber, nullptr, u"Character Count",
     u"The document total number of characters (as found in the \"Tools | Word Count...\" dialog)"},
    {ftPage, fkNumber, nullptr, u"Current Page Number", u"The number of the corresponding page"},
    {ftSection, fkNumber, nullptr, u"Number of Current Section", u"The number of the corresponding section"},
    {ftSectionPages, fkNumber, nullptr, u"Section Page Count", u"The total number of pages in the current section"},
    {ftPageRef, fkNoCase | fkNumber | fkBookmark, nullptr, u"Page Reference",
     u"Number of the page containing the bookmark specified below"},
    {ftStyleRef, fkStyle | fkSearchDirection, nullptr, u"Style Reference (without numbering)",
     u"Contents of the closest paragraph with style as specified below (without its automatic number, if any)"},
    {ftStyleRef, fkStyle | fkSearchDirection, u"\\n", u"Style Reference (numbering only)",
     u"Number of the closest paragraph with style as specified below (without its trailing periods, if any)"},
    {ftNoteRef, fkNoCase, nullptr, u"Note Reference", u"Number of a footnote or endnote"},
};

namespace {

constexpr int FieldHelpTopic = 8050;
constexpr int DefaultNumbering = 5; // "Use Default Numbering"
constexpr size_t NoteCaptionLength = 24;

const char16_t* const NumberNames[] = {u"1, 2, 3, 4, 5, ...", u"a, b, c, d, e, ...", u"A, B, C, D, E, ...",
                                       u"i, ii, iii, iv, v, ...", u"I, II, III, IV, V, ..."};
const char16_t* const NumberWords[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};


bool HasDefaultNumbering(uint8_t type) { return type == ftPage || type == ftPageRef; }

std::u16string Quoted(const std::u16string& text) { return u"\"" + EscapeFieldArgument(text) + u"\""; }

TStyleNameLookup StyleLookup(TDoc& doc)
{
    TStyleNameLookup lookup;
    lookup.Context = doc.StyleList;
    lookup.FindByName = [](void* c, std::u16string_view n) {
        return c ? static_cast<TStyleList*>(c)->FindByName(n) : -1;
    };
    lookup.FindByDisplayName = [](void* c, std::u16string_view n) {
        return c ? static_cast<TStyleList*>(c)->FindByDisplayName(n) : -1;
    };
    lookup.NameOf = [](void* c, int i) { return static_cast<TStyleList*>(c)->Style(i)->Name; };
    lookup.Translate = [](std::u16string_view n) { return TranslateBuiltInStyleName(n); };
    return lookup;
}

// The index of a text in a list box's items, -1 when absent.
int IndexOfItem(const TListBox* box, const std::u16string& text)
{
    const auto& items = box->Items();
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : int(it - items.begin());
}

constexpr uint8_t InsertFieldStepName = 46; // "insert field"

// Every step recorded since before takes the name and undoes as one.
void JoinStepsSince(TDoc& doc, uint32_t before, uint8_t name)
{
    const int n = CountOperationsSince(&doc, before);
    const int count = HistoryCount(&doc);
    for (int k = count - n; k < count; ++k) {
        TOperation* step = HistoryStep(&doc, k);
        step->NameIndex = name;
        if (k > count - n)
            step->OpFlags |= opChained;
    }
}

bool IsDateFieldType(int type)
{
    return type == ftCreateDate || type == ftSaveDate || type == ftPrintDate || type == ftDate || type == ftTime;
}


// The selected fields of the first selected field's kind.
std::vector<TField*> SelectedFieldsOfOneKind(TDoc& doc)
{
    std::vector<TField*> fields;
    auto take = [&](TField* f) {
        if (f && f->Kind == mkField && HasFieldDialogEntry(f->FieldType) &&
            (fields.empty() || fields.front()->FieldType == f->FieldType) &&
            std::find(fields.begin(), fields.end(), f) == fields.end())
            fields.push_back(f);
    };
    if (HasSelection(doc)) {
        const TCompoundFragment& sel = SelectionOf(doc);
        for (int r = 0; r < sel.Count(); ++r) {
            TList found;
            CollectFieldsInRange(doc, nullptr, sel.GetRange(r), found, 255, mkField);
            for (int i = 0; i < found.Count(); ++i)
                take(found.Obj<TField>(i));
        }
    }
    if (fields.empty())
        take(FindEnclosingField(doc, GetSelStartOrCaret(doc), nullptr, TFieldTypeSet(), 255, mkField));
    return fields;
}

// What each instruction gives, when all give the same; else empty.
template <class Of>
std::u16string CommonValue(const std::vector<std::u16string>& instructions, const std::u16string& first, Of of)
{
    std::u16string common = of(first);
    for (const std::u16string& s : instructions)
        if (of(s) != common)
            return {};
    return common;
}

} // namespace

TFieldForm::TFieldForm(TComponent* AOwner, TDoc& doc, uint8_t type, const std::vector<std::u16string>& instructions)
    : TFormatDlgForm(AOwner, u"Field", FieldHelpTopic), FDoc(doc), FInstructions(instructions),
      FFormats(GetTypingLanguage(doc), {}, -1, -1, -1)
{
    if (FInstructions.empty())
        FInstructions.push_back(u"");
    // The active document's language and the user's own versions of its formats.
    if (const TLangDateTimeFormatInfo* own = FindOrAddDateTimeInfo(FFormats.Language))
        FFormats = *own;

    auto list = [this](int height) {
        auto* l = new TListBox(this);
        l->SetParent(this);
        if (height)
            l->ItemHeight = height;
        l->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
        return l;
    };
    FieldLstBx = list(0);
    std::vector<std::u16string> captions;
    for (const TFieldEntry& e : FieldEntries)
        captions.push_back(e.Caption);
    FieldLstBx->SetItems(captions);
    Desc2Lbl = new TLabel(this);
    Desc2Lbl->SetParent(this);
    Desc2Lbl->WordWrap = true;
    Desc2Lbl->AutoSize = false;
    CaseLstBx = list(0);
    CaseLstBx->SetItems(std::vector<std::u16string>(FieldCaseNames, FieldCaseNames + FieldCaseCount));
    FormattingLbl = NewLabel(this, u"Formatting", CaseLstBx);
    NumFmtLstBx = list(0);
    NumFmtLstBx->SetItems(std::vector<std::u16string>(std::begin(NumberNames), std::end(NumberNames)));
    NumFmtLbl = NewLabel(this, u"&Number format:", NumFmtLstBx);
    DateFmtLstBx = list(ScaleByUIFont(16));
    DateFmtLbl = NewLabel(this, u"&Date format:", DateFmtLstBx);
    TimeFmtLstBx = list(ScaleByUIFont(16));
    TimeFmtLbl = NewLabel(this, u"&Time format:", TimeFmtLstBx);
    StyleLstBx = list(0);
    StyleLbl = NewLabel(this, u"&Style:", StyleLstBx);
    SearchPanel = NewGroup(this, u"Search the page from");
    SearchFromTopRadBtn = NewRadio(SearchPanel, u"&top");
    SearchFromBottomRadBtn = NewRadio(SearchPanel, u"&bottom");
    BookmarkLstBx = list(0);
    BookmarkLbl = NewLabel(this, u"&Bookmarks:", BookmarkLstBx);
    HyperlinkChkBx = NewCheck(this, u"Insert as &hyperlink", 0, false);
    RelPosChkBx = NewCheck(this, u"Display &relative position", 0, false);
    NoteRefCmbBx = NewList(this, 0, {u"footnote", u"endnote"});
    NoteRefLbl = NewLabel(this, u"&Reference to:", NoteRefCmbBx);
    NoteRefInsFormattedChkBx = NewCheck(this, u"Insert for&matted", 0, false);
    NoteRefInsHLinkChkBx = NewCheck(this, u"Insert as &hyperlink", 0, false);
    FootnoteLstBx = list(0);
    EndnoteLstBx = list(0);
    WhichNoteLbl = NewLabel(this, u"Select foot&note:", FootnoteLstBx);

    const int side = ScaleByUIFont(250);
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Fields:", FieldLstBx, 0, 0, 6, 1, ScaleByUIFont(230), ScaleByUIFont(300));
    TGroupBox* description = NewGroup(this, u"Description");
    grid.Add(description, 7, 0, 1, 2, 0, ScaleByUIFont(52));
    // No field kind shows two controls of one cell, so the kinds share the
    // cells and the dialog stays as tall as its longest kind.
    grid.Add(FormattingLbl, 0, 1);
    grid.Add(NoteRefLbl, 0, 1);
    grid.Add(CaseLstBx, 1, 1, 1, 1, side, ScaleByUIFont(84));
    TLayoutGrid* noteBoxes = grid.AddGrid(1, 1);
    noteBoxes->Add(NoteRefCmbBx, 0, 0);
    noteBoxes->Add(NoteRefInsFormattedChkBx, 1, 0);
    noteBoxes->Add(NoteRefInsHLinkChkBx, 2, 0);
    noteBoxes->AddStretch(3, 0);
    for (TControl* c : {static_cast<TControl*>(NumFmtLbl), static_cast<TControl*>(DateFmtLbl),
                        static_cast<TControl*>(TimeFmtLbl), static_cast<TControl*>(StyleLbl),
                        static_cast<TControl*>(WhichNoteLbl)})
        grid.Add(c, 2, 1);
    for (TControl* c : {static_cast<TControl*>(NumFmtLstBx), static_cast<TControl*>(DateFmtLstBx),
                        static_cast<TControl*>(TimeFmtLstBx), static_cast<TControl*>(StyleLstBx),
                        static_cast<TControl*>(FootnoteLstBx)})
        grid.Add(c, 3, 1, 1, 1, side, ScaleByUIFont(100));
    grid.Add(SearchPanel, 4, 1, 1, 1, side, ScaleByUIFont(44));
    grid.Add(BookmarkLbl, 4, 1);
    grid.Add(BookmarkLstBx, 5, 1, 1, 1, side, ScaleByUIFont(100));
    TLayoutGrid* boxes = grid.AddGrid(6, 1);
    boxes->Add(HyperlinkChkBx, 0, 0);
    boxes->Add(RelPosChkBx, 1, 0);
    PlaceContent(grid);
    LayRadioRow(SearchPanel, {SearchFromTopRadBtn, SearchFromBottomRadBtn});
    EndnoteLstBx->SetBounds(FootnoteLstBx->Left(), FootnoteLstBx->Top(), FootnoteLstBx->Width(),
                            FootnoteLstBx->Height());
    Desc2Lbl->SetParent(description);
    Desc2Lbl->SetBounds(ScaleByUIFont(8), ScaleByUIFont(16), description->Width() - ScaleByUIFont(16),
                        description->Height() - ScaleByUIFont(20));

    // The time list shows the formats on the current moment; the date list
    // on each field's own date (FillDates).
    FDateFormats = DateTimeFormatList(FFormats, 1, true);
    FTimeFormats = DateTimeFormatList(FFormats, 2, true);
    std::vector<std::u16string> times;
    for (const TDateTimeFormatEntry& e : FTimeFormats)
        times.push_back(FormatDateTimeForLanguage(e.Text, Now(), FFormats.Language));
    TimeFmtLstBx->SetItems(times);
    int defTime = 0;
    for (size_t i = 0; i < FTimeFormats.size(); ++i)
        if (FTimeFormats[i].Number == FFormats.DefTime)
            defTime = int(i);
    TimeFmtLstBx->SetItemIndex(times.empty() ? -1 : defTime);
    FillDates();
    int defDate = 0;
    for (size_t i = 0; i < FDateFormats.size(); ++i)
        if (FDateFormats[i].Number == FFormats.DefDate)
            defDate = int(i);
    DateFmtLstBx->SetItemIndex(FDateFormats.empty() ? -1 : defDate);

    // Styles by name, "Heading 1" chosen.
    if (auto* styles = static_cast<TStyleList*>(doc.StyleList)) {
        for (int i = 0; i < styles->Count(); ++i)
            FStyles.push_back(styles->Style(i)->Name);
        std::sort(FStyles.begin(), FStyles.end());
        StyleLstBx->SetItems(FStyles);
        const int heading = styles->FindBuiltIn(1);
        if (heading >= 0)
            StyleLstBx->SetItemIndex(IndexOfItem(StyleLstBx, styles->Style(heading)->Name));
    }
    std::vector<std::u16string> bookmarks;
    for (const TBookmarkName& b : GetBookmarkNames(doc))
        bookmarks.push_back(b.Name);
    BookmarkLstBx->SetItems(bookmarks);
    BookmarkLstBx->SetItemIndex(bookmarks.empty() ? -1 : 0);
    TDocRange hf{};
    RelPosChkBx->SetEnabled(!GetHeaderFooterRange(doc, hf));
    SearchFromTopRadBtn->SetChecked(true);
    NoteRefInsFormattedChkBx->SetChecked(true);
    NoteRefCmbBx->SetItemIndex(0);

    // The note references in order, each captioned by its note's text.
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* ref = index.Obj<TField>(i);
        if (ref->Kind != mkNoteRef || !ref->Partner)
            continue;
        const TDocRange body = GetFieldRange(doc, *ref->Partner);
        std::u16string text = Trim(GetRangeText(&doc, body, ptControlsAsSpaces));
        TList symbols;
        CollectFieldsInRange(doc, nullptr, body, symbols, ftSymbol, mkField);
        if (!(ref->Flags & mfAutoNumber) && symbols.Count() == 0)
            text = u"[" + ref->MarkText + u"] " + text;
        if (text.size() > NoteCaptionLength)
            text = text.substr(0, NoteCaptionLength) + u"...";
        if (doc.ViewKind == 0)
            if (const int32_t page = PageIndexOfPos(doc, ref->Range.Start); page >= 0)
                text += Format(u" (page %d)", {page + 1});
        FNotes[ref->Partner->NoteKind == ntEndnote ? 1 : 0].push_back({ref, text});
    }
    for (int k = 0; k < 2; ++k) {
        std::vector<std::u16string> items;
        for (const TNoteItem& n : FNotes[k])
            items.push_back(n.Caption);
        (k ? EndnoteLstBx : FootnoteLstBx)->SetItems(items);
    }

    FieldLstBx->SetItemIndex(std::clamp(DialogRecall.FieldEntry, 0, FieldEntryCount - 1));
    if (type != 255)
        Init(type);
    FieldLstBx->OnChange = [this](TObject*) { FieldLstBxClick(); };
    NoteRefCmbBx->OnChange = [this](TObject*) { FieldLstBxClick(); };
    FootnoteLstBx->OnChange = [this](TObject*) { FieldLstBxClick(); };
    EndnoteLstBx->OnChange = [this](TObject*) { FieldLstBxClick(); };
    NumFmtLstBx->OnChange = [this](TObject*) { NumFmtLstBxClick(); };
    FieldLstBxClick();
    SetActiveControl(FieldLstBx);
}

const TFieldEntry& TFieldForm::Entry() const
{
    return FieldEntries[std::clamp(FieldLstBx->ItemIndex(), 0, FieldEntryCount - 1)];
}

TListBox* TFieldForm::NoteList() const { return NoteRefCmbBx->ItemIndex() == 1 ? EndnoteLstBx : FootnoteLstBx; }

void TFieldForm::FillDates()
{
    const uint8_t type = Entry().Type;
    TDateTime moment = Now();
    if (type == ftCreateDate)
        moment = FDoc.CreationTime;
    else if (type == ftSaveDate)
        moment = FDoc.RevisionTime;
    else if (type == ftPrintDate)
        moment = DocPropsOf(FDoc).PrintTime;
    if (moment == 0)
        moment = Now();
    std::vector<std::u16string> dates;
    for (const TDateTimeFormatEntry& e : FDateFormats)
        dates.push_back(FormatDateTimeForLanguage(e.Text, moment, FFormats.Language));
    const int keep = DateFmtLstBx->ItemIndex();
    DateFmtLstBx->SetItems(dates);
    DateFmtLstBx->SetItemIndex(dates.empty() ? -1 : std::clamp(keep, 0, int(dates.size()) - 1));
}

void TFieldForm::FieldLstBxClick()
{
    if (Refreshing)
        return;
    Refreshing = true;
    const TFieldEntry& e = Entry();
    Desc2Lbl->SetCaption(std::u16string(e.Description) + u".");
    const bool caseShown = !(e.Flags & fkNoCase);
    FormattingLbl->SetVisible(caseShown);
    CaseLstBx->SetVisible(caseShown);
    NumFmtLbl->SetVisible(e.Flags & fkNumber);
    NumFmtLstBx->SetVisible(e.Flags & fkNumber);
    DateFmtLbl->SetVisible(e.Flags & fkDate);
    DateFmtLstBx->SetVisible(e.Flags & fkDate);
    TimeFmtLbl->SetVisible(e.Flags & fkTime);
    TimeFmtLstBx->SetVisible(e.Flags & fkTime);
    StyleLbl->SetVisible(e.Flags & fkStyle);
    StyleLstBx->SetVisible(e.Flags & fkStyle);
    SearchPanel->SetVisible(e.Flags & fkSearchDirection);
    BookmarkLbl->SetVisible(e.Flags & fkBookmark);
    BookmarkLstBx->SetVisible(e.Flags & fkBookmark);
    HyperlinkChkBx->SetVisible(e.Type == ftPageRef);
    RelPosChkBx->SetVisible(e.Type == ftPageRef);
    const bool note = e.Type == ftNoteRef;
    for (TControl* c : std::initializer_list<TControl*>{NoteRefLbl, NoteRefCmbBx, NoteRefInsFormattedChkBx,
                                                        NoteRefInsHLinkChkBx, WhichNoteLbl})
        c->SetVisible(note);
    const bool endnotes = NoteRefCmbBx->ItemIndex() == 1;
    WhichNoteLbl->SetCaption(endnotes ? u"Select end&note:" : u"Select foot&note:");
    WhichNoteLbl->FocusControl = NoteList();
    FootnoteLstBx->SetVisible(note && !endnotes);
    EndnoteLstBx->SetVisible(note && endnotes);

    // "Use Default Numbering" for page numbers, chosen until the user picks.
    const bool withDefault = HasDefaultNumbering(e.Type);
    const int numberItem = NumFmtLstBx->ItemIndex();
    std::vector<std::u16string> numbers(std::begin(NumberNames), std::end(NumberNames));
    if (withDefault)
        numbers.push_back(u"Use Default Numbering");
    if (int(numbers.size()) != NumFmtLstBx->Count()) {
        NumFmtLstBx->SetItems(numbers);
        NumFmtLstBx->SetItemIndex(numberItem);
    }
    if (withDefault && !FNumberClicked)
        NumFmtLstBx->SetItemIndex(DefaultNumbering);
    if (NumFmtLstBx->ItemIndex() < 0 || NumFmtLstBx->ItemIndex() >= NumFmtLstBx->Count())
        NumFmtLstBx->SetItemIndex(0);
    if (CaseLstBx->ItemIndex() < 0)
        CaseLstBx->SetItemIndex(0);

    bool ok = true;
    if ((e.Flags & fkBookmark) && BookmarkLstBx->Count() == 0)
        ok = false;
    if (note && NoteList()->ItemIndex() < 0 && FInstructions.size() == 1)
        ok = false;
    Buttons()->OkButton->SetEnabled(ok);
    if (e.Flags & fkDate)
        FillDates();
    Refreshing = false;
}

void TFieldForm::NumFmtLstBxClick()
{
    FNumberClicked = true;
}

std::u16string TFieldForm::StyleOf(const std::u16string& instruction) const
{
    int index = -1;
    bool numbered = false;
    std::u16string name;
    ParseStyleRefInstruction(StyleLookup(FDoc), instruction, index, numbered, name);
    if (index >= 0)
        return static_cast<TStyleList*>(FDoc.StyleList)->Style(index)->Name;
    return name;
}

void TFieldForm::Init(uint8_t type)
{
    const std::u16string& first = FInstructions.front();
    int entry = -1;
    for (int i = 0; i < FieldEntryCount && entry < 0; ++i) {
        const TFieldEntry& e = FieldEntries[i];
        if (e.Type != type)
            continue;
        const bool extra = (type == ftFileName && first.find(u"\\p") != std::u16string::npos) ||
                           (type == ftFileSize && first.find(u"\\k") != std::u16string::npos) ||
                           (type == ftStyleRef && first.find(u"\\n") != std::u16string::npos);
        if ((type == ftFileName || type == ftFileSize || type == ftStyleRef) && extra != (e.ExtraSwitch != nullptr))
            continue;
        entry = i;
    }
    if (entry < 0)
        return;
    FieldLstBx->SetItemIndex(entry);
    const TFieldEntry& e = FieldEntries[entry];
    if (type == ftStyleRef) {
        const std::u16string common =
            CommonValue(FInstructions, first, [this](const std::u16string& s) { return StyleOf(s); });
        StyleLstBx->SetItemIndex(common.empty() ? -1 : IndexOfItem(StyleLstBx, common));
        int index = -1;
        bool numbered = false;
        std::u16string name;
        const bool bottom = ParseStyleRefInstruction(StyleLookup(FDoc), first, index, numbered, name);
        (bottom ? SearchFromBottomRadBtn : SearchFromTopRadBtn)->SetChecked(true);
    } else if (type == ftPageRef) {
        bool h = false, p = false;
        std::u16string bookmark;
        ParseRefInstruction(first, &h, &p, bookmark);
        HyperlinkChkBx->SetChecked(h);
        RelPosChkBx->SetChecked(p);
        const std::u16string common = CommonValue(FInstructions, first, [](const std::u16string& s) {
            std::u16string b;
            ParseRefInstruction(s, nullptr, nullptr, b);
            return b;
        });
        BookmarkLstBx->SetItemIndex(common.empty() ? -1 : IndexOfItem(BookmarkLstBx, common));
    } else if (type == ftNoteRef) {
        bool h = false, f = false;
        std::u16string bookmark;
        ParseNoteRefInstruction(first, &h, &f, bookmark);
        NoteRefInsHLinkChkBx->SetChecked(h);
        NoteRefInsFormattedChkBx->SetChecked(f);
        const std::u16string common = CommonValue(FInstructions, first, [](const std::u16string& s) {
            std::u16string b;
            ParseNoteRefInstruction(s, nullptr, nullptr, b);
            return b;
        });
        FootnoteLstBx->SetItemIndex(-1);
        EndnoteLstBx->SetItemIndex(-1);
        if (TField* mark = common.empty() ? nullptr : FindBookmark(FDoc, common))
            for (int k = 0; k < 2; ++k)
                for (size_t i = 0; i < FNotes[k].size(); ++i)
                    if (SameDocRange(GetFieldRange(FDoc, *mark), GetFieldRange(FDoc, *FNotes[k][i].Ref))) {
                        NoteRefCmbBx->SetItemIndex(k);
                        (k ? EndnoteLstBx : FootnoteLstBx)->SetItemIndex(int(i));
                    }
    }
    if (e.Flags & (fkDate | fkTime)) {
        const std::u16string picture = GetDatePicture(first);
        const auto& formats = (e.Flags & fkDate) ? FDateFormats : FTimeFormats;
        for (size_t i = 0; i < formats.size(); ++i)
            if (ExpandDatePlaceholders(formats[i].Text) == picture || formats[i].Text == picture)
                ((e.Flags & fkDate) ? DateFmtLstBx : TimeFmtLstBx)->SetItemIndex(int(i));
    }
    if (e.Flags & fkNumber) {
        int number = -1;
        for (int k = 0; k < 5 && number < 0; ++k)
            if (first.find(NumberWords[k]) != std::u16string::npos)
                number = k;
        FieldLstBxClick(); // the list gets its sixth item first
        FNumberClicked = number >= 0 || !HasDefaultNumbering(type);
        NumFmtLstBx->SetItemIndex(number >= 0 ? number : HasDefaultNumbering(type) ? DefaultNumbering : 0);
    }
    for (int k = 1; k < FieldCaseCount; ++k)
        if (first.find(FieldCaseWords[k]) != std::u16string::npos) {
            CaseLstBx->SetItemIndex(k);
            break;
        }
}

std::u16string TFieldForm::GetNoteRefBookmark(TField* ref) const
{
    const TDocRange r = GetFieldRange(FDoc, *ref);
    const TList& index = FieldIndexOf(FDoc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkBookmark && SameDocRange(f->Range, r))
            return f->Text;
    auto taken = [&](const std::u16string& name) {
        for (int i = 0; i < index.Count(); ++i)
            if (TField* f = index.Obj<TField>(i); f->Kind == mkBookmark &&
                CompareTextOrdinal(f->Text.data(), int(f->Text.size()), name.data(), int(name.size()), true) == 0)
                return true;
        return false;
    };
    std::u16string name;
    for (int n = 1;; ++n) {
        name = Format(u"_Ref%d", {n});
        if (!taken(name))
            break;
    }
    // The bookmark goes over the reference; the caret comes back.
    TCompoundFragment* saved = CloneCompoundFragment(SelectionOf(FDoc));
    const TDocPos caret = FDoc.Caret, anchor = FDoc.SelAnchor;
    SetSelection(FDoc, r.Start.Par, r.Start.Offset, 0, r.End.Offset, r.End.Par);
    FDoc.PushFlagOn(dfKeepView);
    InsertBookmark(FDoc, name);
    FDoc.PopFlag();
    SelectionOf(FDoc).AssignRanges(*saved);
    ReleaseCompoundFragment(saved);
    FDoc.SelAnchor = anchor;
    MoveCaretTo(FDoc, caret, 0);
    return name;
}

std::u16string TFieldForm::NoteBookmark(int kind) const
{
    const TListBox* box = kind ? EndnoteLstBx : FootnoteLstBx;
    const int i = box->ItemIndex();
    if (NoteRefCmbBx->ItemIndex() != kind || i < 0 || size_t(i) >= FNotes[kind].size())
        return {};
    return GetNoteRefBookmark(FNotes[kind][size_t(i)].Ref);
}

void TFieldForm::Build()
{
    const TFieldEntry& e = Entry();
    Result.clear();
    std::u16string noteMark;
    if (e.Type == ftNoteRef)
        noteMark = NoteBookmark(NoteRefCmbBx->ItemIndex() == 1 ? 1 : 0);
    for (const std::u16string& old : FInstructions) {
        std::vector<std::u16string> items;
        if (e.ExtraSwitch)
            items.push_back(e.ExtraSwitch);
        if (e.Flags & fkStyle) {
            const int i = StyleLstBx->ItemIndex();
            const std::u16string style = i >= 0 ? StyleLstBx->Items()[size_t(i)] : StyleOf(old);
            items.push_back(Quoted(style));
        }
        if ((e.Flags & fkSearchDirection) && SearchFromBottomRadBtn->Checked())
            items.push_back(u"\\l");
        if (e.Flags & fkBookmark) {
            const int i = BookmarkLstBx->ItemIndex();
            std::u16string bookmark;
            if (i >= 0)
                bookmark = BookmarkLstBx->Items()[size_t(i)];
            else
                ParseRefInstruction(old, nullptr, nullptr, bookmark);
            items.push_back(Quoted(bookmark));
        }
        if (e.Type == ftPageRef) {
            if (HyperlinkChkBx->Checked())
                items.push_back(u"\\h");
            if (RelPosChkBx->Checked())
                items.push_back(u"\\p");
        }
        if (e.Flags & (fkDate | fkTime)) {
            const bool date = e.Flags & fkDate;
            const auto& formats = date ? FDateFormats : FTimeFormats;
            const int i = (date ? DateFmtLstBx : TimeFmtLstBx)->ItemIndex();
            if (i >= 0 && size_t(i) < formats.size())
                items.push_back(DateFieldInstruction(formats[size_t(i)].Text, 0));
        }
        if (!(e.Flags & fkNoCase) && CaseLstBx->ItemIndex() > 0)
            items.push_back(u"\\* " + std::u16string(FieldCaseWords[CaseLstBx->ItemIndex()]));
        if ((e.Flags & fkNumber) && NumFmtLstBx->ItemIndex() >= 0 && NumFmtLstBx->ItemIndex() < 5)
            items.push_back(u"\\* " + std::u16string(NumberWords[NumFmtLstBx->ItemIndex()]));
        if (e.Type == ftNoteRef) {
            std::u16string bookmark = noteMark;
            if (bookmark.empty())
                ParseNoteRefInstruction(old, nullptr, nullptr, bookmark);
            items.push_back(Quoted(bookmark));
            if (NoteRefInsFormattedChkBx->Checked())
                items.push_back(u"\\f");
            if (NoteRefInsHLinkChkBx->Checked())
                items.push_back(u"\\h");
        }
        items.push_back(u"\\* MERGEFORMAT");
        std::u16string s;
        for (const std::u16string& item : items)
            s += (s.empty() ? u"" : u" ") + item;
        Result.push_back(s);
    }
    ResultType = e.Type;
    DialogRecall.FieldEntry = FieldLstBx->ItemIndex();
}

void TFieldForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // The keyboard and double-clicks reach here too: only an enabled OK closes.
    if (!Buttons()->OkButton->Enabled()) {
        ModalResult = mrNone;
        return;
    }
    Build();
}

bool ShowFieldDialog(TDoc& doc, uint8_t& type, std::vector<std::u16string>& instructions)
{
    std::unique_ptr<TFieldForm> f(new TFieldForm(nullptr, doc, type, instructions));
    if (ShowDialog(*f) != mrOk)
        return false;
    type = f->ResultType;
    instructions = f->Result;
    return true;
}

// 3630: the field dialog's kind and instruction become one new field; date
// and time fields take the language at the caret.
void RunInsertField(TDoc& doc)
{
    const uint32_t before = GetLastOperationId(&doc);
    uint8_t type = 255;
    std::vector<std::u16string> instructions{u""};
    if (!ShowFieldDialog(doc, type, instructions) || instructions.empty())
        return;
    const bool dated = IsDateFieldType(type);
    const int32_t savedLanguage = doc.CurCharFormat.P[cpLanguage];
    if (dated) {
        doc.CurCharFormat.P[cpLanguage] = GetTypingLanguage(doc);
        doc.PushFlagOn(dfKeepTypingLanguage);
    }
    InsertFieldOfType(doc, type, &instructions.front());
    if (dated) {
        doc.PopFlag();
        doc.CurCharFormat.P[cpLanguage] = savedLanguage;
    }
    JoinStepsSince(doc, before, InsertFieldStepName);
}

// 4930: the dialog on the fields' instructions; operation 50 changes them all.
bool HasFieldDialogEntry(int type)
{
    return std::any_of(std::begin(FieldEntries), std::end(FieldEntries), [type](const TFieldEntry& e) { return e.Type == type; });
}

void RunEditFields(TDoc& doc)
{
    const std::vector<TField*> fields = SelectedFieldsOfOneKind(doc);
    if (fields.empty())
        return;
    const uint32_t before = GetLastOperationId(&doc);
    uint8_t type = fields.front()->FieldType;
    std::vector<std::u16string> instructions;
    for (TField* f : fields)
        instructions.push_back(f->Text);
    if (!ShowFieldDialog(doc, type, instructions) || instructions.size() != fields.size())
        return;
    ChangeFieldProperties(doc, fields, type, instructions);
    JoinStepsSince(doc, before, InsertFieldStepName);
}
// The drop-down entries of the date and time buttons: format number = id - 4260.
constexpr int32_t FirstFormatCommand = 4260;
constexpr int32_t LastFormatCommand = 4300;

