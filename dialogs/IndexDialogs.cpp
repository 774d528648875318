#include "dialogs/IndexDialogs.h"

#include <algorithm>
#include <memory>

#include "dialogs/ChooseBookmark.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Index.h"
#include "formats/native/DocIO.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/DialogWatch.h"
#include "foundation/Languages.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Resources.h"
#include "platform/WinBase.h"
#include "platform/vcl/Forms.h"


namespace {

constexpr int XEHelpTopic = 37650;
constexpr int IndexHelpTopic = 37655;
constexpr int MaxIndexColumns = 4;
constexpr int32_t PreviewPageHeight = 31680; // 22 inches
constexpr int32_t PreviewMargin = 144;

std::u16string Quoted(std::u16string_view text) { return u"\"" + EscapeFieldArgument(text) + u"\""; }

TComboBox* NewEditableList(TFormatDlgForm* form, TWinControl* parent, const std::vector<std::u16string>& items)
{
    auto* c = new TComboBox(form);
    c->SetParent(parent);
    c->Style = csDropDown;
    c->SetItems(items);
    return c;
}

// The proposal of Mark Index Entry: the selection within one paragraph,
// else the word at the caret; trimmed.
std::u16string EntryProposal(TDoc& doc)
{
    if (HasSelection(doc)) {
        TDocRange r = SelectionOf(doc).GetRange(0);
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
        if (SelectionOf(doc).Count() > 1 || r.Start.Par != r.End.Par)
            return {};
        return Trim(GetRangeText(&doc, r, ptControlsAsSpaces));
    }
    const TDocPiece word = GetWordAt(doc, doc.Caret);
    return word.Length > 0 ? Trim(GetPieceText(&doc, word, ptControlsAsSpaces)) : std::u16string();
}

int CountEntries(TDoc& doc) { return IndexEntriesOf(doc).Count(); }

} // namespace

std::vector<std::u16string> IndexIdentifiers(TDoc& doc)
{
    std::vector<std::u16string> out;
    const TList& entries = IndexEntriesOf(doc);
    for (int i = 0; i < entries.Count(); ++i) {
        TXEOptions o;
        ParseXeInstruction(entries.Obj<TField>(i)->Text, o);
        const std::u16string id = Trim(o.EntryType);
        if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::u16string> BookmarkNameList(TDoc& doc)
{
    std::vector<std::u16string> out;
    for (const TBookmarkName& b : GetBookmarkNames(doc))
        out.push_back(b.Name);
    return out;
}

bool IsValidIndexEntryText(std::u16string_view text)
{
    std::u16string packed;
    for (char16_t c : text)
        if (c != u' ')
            packed += c;
    return packed.find(u"::") == std::u16string::npos && (packed.empty() || (packed.front() != u':' && packed.back() != u':'));
}

// ---- Mark Index Entry ----------------------------------------------------------------------------

TXEForm::TXEForm(TComponent* AOwner, TDoc& doc, const std::u16string& code, int mode)
    : TFormatDlgForm(AOwner, mode ? u"Modify Index Entry" : u"Mark Index Entry", XEHelpTopic + mode), FDoc(doc)
{
    XEEdt = new TEdit(this);
    XEEdt->SetParent(this);
    auto* note = new TLabel(this);
    note->SetParent(this);
    note->WordWrap = true;
    note->SetCaption(u"Separate subentries from their main entry by colons, for example \"Animals:Dogs\" or "
                     u"\"Animals:Dogs:Terriers\".");
    note->AutoSize = false;
    IDCmbBx = NewEditableList(this, this, IndexIdentifiers(doc));
    TGroupBox* refs = NewGroup(this, u"Reference type:");
    Ref1Btn = NewRadio(refs, u"Current &page");
    Ref2Btn = NewRadio(refs, u"&Cross-reference:");
    CrossRefEdt = new TEdit(this);
    CrossRefEdt->SetParent(refs);
    Ref3Btn = NewRadio(refs, u"Page &range");
    BookmarkCmbBx = NewEditableList(this, refs, BookmarkNameList(doc));
    TGroupBox* format = NewGroup(this, u"Format page number in");
    BChkBx = NewCheck(format, u"&bold", 0, false);
    IChkBx = NewCheck(format, u"&italic", 0, false);
    MarkAllBtn = NewButton(this, u"Mark &All");

    TLayoutGrid r(ScaleByUIFont(6));
    r.Add(Ref1Btn, 0, 0, 1, 2);
    r.Add(Ref2Btn, 1, 0);
    r.Add(CrossRefEdt, 1, 1, 1, 1, ScaleByUIFont(180));
    r.Add(Ref3Btn, 2, 0);
    AddLabelled(r, u"Book&mark:", BookmarkCmbBx, 3, 0, 1, 1, ScaleByUIFont(180));
    const SIZE refSize = r.SizeHint();
    TLayoutGrid f(ScaleByUIFont(12));
    f.Add(BChkBx, 0, 0);
    f.Add(IChkBx, 0, 1);
    f.AddStretch(0, 2);
    const int pad = ScaleByUIFont(8);

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"Index &entry:", XEEdt, 0, 0, 1, 1, ScaleByUIFont(330));
    grid.Add(note, 2, 0, 1, 1, ScaleByUIFont(330), ScaleByUIFont(46));
    AddLabelledAbove(grid, u"I&dentifier:", IDCmbBx, 3, 0);
    grid.Add(refs, 5, 0, 1, 1, refSize.cx + 2 * pad, refSize.cy + 3 * pad);
    grid.Add(format, 6, 0, 1, 1, 0, ScaleByUIFont(44));
    PlaceContent(grid, mode ? std::vector<TButton*>{} : std::vector<TButton*>{MarkAllBtn});
    r.Apply(RECT{pad, 2 * pad, refs->Width() - pad, refs->Height() - pad});
    f.Apply(RECT{pad, 2 * pad, format->Width() - pad, format->Height() - pad / 2});

    // Mark takes the row's OK; Modify shows "OK" and no Mark All.
    MarkBtn = Buttons()->OkButton;
    MarkBtn->SetCaption(mode ? u"OK" : u"Mark");
    MarkAllBtn->SetVisible(mode == 0);
    MarkAllBtn->OnClick = [this](TObject*) { MarkBtnClick(mrAll); };

    TXEOptions o;
    ParseXeInstruction(code, o);
    XEEdt->SetText(o.EntryText);
    IDCmbBx->SetText(o.EntryType);
    if (!o.CrossReference.empty()) {
        Ref2Btn->SetChecked(true);
        CrossRefEdt->SetText(o.CrossReference);
    } else {
        CrossRefEdt->SetText(u"See ");
        if (!o.Bookmark.empty()) {
            Ref3Btn->SetChecked(true);
            BookmarkCmbBx->SetText(o.Bookmark);
        } else {
            Ref1Btn->SetChecked(true);
        }
    }
    BChkBx->SetChecked(o.Bold);
    IChkBx->SetChecked(o.Italic);
    // Entering a reference radio focuses its box; entering a box checks its radio.
    Ref2Btn->OnClick = [this](TObject*) {
        if (Ref2Btn->Checked() && CrossRefEdt->CanFocus())
            CrossRefEdt->SetFocus();
    };
    Ref3Btn->OnClick = [this](TObject*) {
        if (Ref3Btn->Checked() && BookmarkCmbBx->CanFocus())
            BookmarkCmbBx->SetFocus();
    };
    CrossRefEdt->OnEnter = [this](TObject*) { Ref2Btn->SetChecked(true); };
    BookmarkCmbBx->OnEnter = [this](TObject*) { Ref3Btn->SetChecked(true); };
    SetActiveControl(XEEdt);
}

std::u16string TXEForm::Code() const
{
    std::u16string s = u"XE " + Quoted(XEEdt->Text());
    const std::u16string id = Trim(IDCmbBx->Text());
    if (!id.empty())
        s += u" \\f " + Quoted(id);
    if (Ref2Btn->Checked())
        s += u" \\t " + Quoted(CrossRefEdt->Text());
    if (Ref3Btn->Checked())
        s += u" \\r " + Quoted(BookmarkCmbBx->Text());
    if (BChkBx->Checked())
        s += u" \\b";
    if (IChkBx->Checked())
        s += u" \\i";
    return s;
}

void TXEForm::MarkBtnClick(int result)
{
    auto refuse = [](const char* text, TWinControl* focus) {
        ShowInformation(text);
        if (focus->CanFocus())
            focus->SetFocus();
    };
    if (result == mrAll && !Ref1Btn->Checked())
        return refuse("This command is available only when the reference type is \"Current page\".", Ref1Btn);
    if (Trim(XEEdt->Text()).empty())
        return refuse("The entry is empty.", XEEdt);
    if (!IsValidIndexEntryText(XEEdt->Text()))
        return refuse("Invalid entry text.", XEEdt);
    if (Ref2Btn->Checked() && CrossRefEdt->Text().empty())
        return refuse("The cross-reference is empty.", CrossRefEdt);
    if (Ref3Btn->Checked()) {
        const std::u16string name = Trim(BookmarkCmbBx->Text());
        if (name.empty())
            return refuse("No bookmark name.", BookmarkCmbBx);
        if (!BookmarkExists(FDoc, name) &&
            AskMessageBox(Format("There is no bookmark with name \"%s\" in the active document. Are you sure that "
                                 "you want the index entry to refer to this bookmark name?",
                                 {name}),
                          mkConfirmation, mbYes | mbNo) != mrYes) {
            if (BookmarkCmbBx->CanFocus())
                BookmarkCmbBx->SetFocus();
            return;
        }
    }
    ModalResult = result;
}

void TXEForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // OK is Mark: its checks decide.
    if (ModalResult == mrOk) {
        ModalResult = mrNone;
        MarkBtnClick(mrOk);
    }
}

int ShowIndexEntryDialog(TDoc& doc, std::u16string& code, int mode)
{
    std::unique_ptr<TXEForm> f(new TXEForm(nullptr, doc, code, mode));
    const int result = ShowDialog(*f);
    if (result == mrOk || result == mrAll) {
        code = f->Code();
        return result;
    }
    return mrCancel;
}

// ---- Index -----------------------------------------------------------------------------------------

std::u16string BuildIndexCode(const TIndexOptions& o, bool columnsAllowed, bool preview, int32_t caretColumns)
{
    std::u16string s = u"INDEX";
    if (columnsAllowed) {
        const int32_t columns = preview && o.Columns == 0 ? caretColumns : o.Columns;
        if (columns > 0)
            s += u" \\c " + Quoted(Format(u"%d", {columns}));
    }
    if (o.Headings)
        s += u" \\h \"A\"";
    if (o.RunIn)
        s += u" \\r";
    else if (o.TabSeparator)
        s += u" \\e \"\t\" \\y" + Format(u"%d", {std::clamp<int>(o.Level, 0, 3) + 1});
    if (!preview) {
        const std::u16string id = Trim(o.EntryType), bookmark = Trim(o.Bookmark);
        if (!id.empty())
            s += u" \\f " + Quoted(id);
        // Quoted, so that a name with a space stays one argument.
        if (!bookmark.empty())
            s += u" \\b " + Quoted(bookmark);
    }
    s += u" \\z " + Quoted(Format(u"%d", {o.Language}));
    return s;
}

TIndexOptions IndexOptionsOf(std::u16string_view code)
{
    TIndexOptions o;
    ParseIndexInstruction(code, o, UserDefaultLanguage());
    if (o.Language == 0)
        o.Language = UserDefaultLanguage();
    return o;
}

TIndexForm::TIndexForm(TComponent* AOwner, TDoc& doc, const std::u16string& code, bool columnsAllowed)
    : TFormatDlgForm(AOwner, u"Index", IndexHelpTopic), FDoc(doc), FColumnsAllowed(columnsAllowed)
{
    const TIndexOptions o = IndexOptionsOf(code);
    TGroupBox* type = NewGroup(this, u"Type:");
    IndentedBtn = NewRadio(type, u"&indented");
    RunInBtn = NewRadio(type, u"&run-in");
    AlignNumChkBx = NewCheck(this, u"Right-&align page numbers", 0, false);
    TabLeaderCmbBx = NewList(this, 0, {u"(none)", u"..........", u"----------", u"_____"});
    ColUpDnEdt = static_cast<TUpDownEdit*>(NewNumber(this, 0, 0, MaxIndexColumns, 0, u"", 1));
    ColUpDnEdt->ParseHook = [](const std::u16string& text, int32_t& value) {
        if (!TValEdit::IsAutoText(text))
            return false;
        value = 0;
        return true;
    };
    LangCmbBx = NewLanguageList(this, false, o.Language, FLanguages);
    const auto found = std::find(FLanguages.begin(), FLanguages.end(), o.Language);
    LangCmbBx->SetItemIndex(found == FLanguages.end() ? -1 : int(found - FLanguages.begin()));
    HChkBx = NewCheck(this, u"Index &headings", 0, false);
    IDCmbBx = NewEditableList(this, this, IndexIdentifiers(doc));
    BookmarkCmbBx = NewEditableList(this, this, BookmarkNameList(doc));
    NewScrolledPreview(PreviewBox, PreviewImg, PreviewBar, [this] { PaintPreview(); });

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(type, 0, 0, 1, 2, 0, ScaleByUIFont(44));
    grid.Add(AlignNumChkBx, 1, 0, 1, 2);
    AddLabelled(grid, u"&Tab leader:", TabLeaderCmbBx, 2, 0, 1, 1, ScaleByUIFont(120));
    AddLabelled(grid, u"&Columns:", ColUpDnEdt, 3, 0, 1, 1, ScaleByUIFont(80));
    // Wide enough for its language's name ("English (United States)").
    AddLabelled(grid, u"&Language:", LangCmbBx, 4, 0, 1, 1,
                std::max(ScaleByUIFont(160), LangCmbBx->WidthFor(LangCmbBx->Text())));
    grid.Add(HChkBx, 5, 0, 1, 2);
    AddLabelled(grid, u"I&dentifier:", IDCmbBx, 6, 0);
    AddLabelled(grid, u"&Bookmark:", BookmarkCmbBx, 7, 0);
    grid.Add(NewLabel(this, u"Preview:"), 0, 2);
    grid.Add(PreviewBox, 1, 2, 7, 1, ScaleByUIFont(240), ScaleByUIFont(240));
    PlaceContent(grid);
    LayRadioRow(type, {IndentedBtn, RunInBtn});
    const int bar = ScaleByUIFont(16);
    PreviewImg->SetBounds(2, 2, PreviewBox->Width() - bar - 4, PreviewBox->Height() - 4);
    PreviewBar->SetBounds(PreviewBox->Width() - bar - 2, 2, bar, PreviewBox->Height() - 4);
    ColUpDnEdt->Loaded();

    Refreshing = true;
    (o.RunIn ? RunInBtn : IndentedBtn)->SetChecked(true);
    AlignNumChkBx->SetChecked(o.TabSeparator);
    TabLeaderCmbBx->SetItemIndex(std::clamp<int>(o.Level, 0, 3));
    ColUpDnEdt->SetValue(columnsAllowed ? o.Columns : 0);
    ColUpDnEdt->SetEnabled(columnsAllowed);
    HChkBx->SetChecked(o.Headings);
    IDCmbBx->SetText(o.EntryType);
    BookmarkCmbBx->SetText(o.Bookmark);
    Refreshing = false;
    for (TControl* c : std::initializer_list<TControl*>{IndentedBtn, RunInBtn, AlignNumChkBx, HChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    TabLeaderCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    LangCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    ColUpDnEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    ControlChange(nullptr);
    SetActiveControl(IndentedBtn->Checked() ? IndentedBtn : RunInBtn);
}

TIndexForm::~TIndexForm()
{
    if (FPreview)
        DeleteObject(FPreview);
}

bool TIndexForm::ColumnsValid() const { return !FColumnsAllowed || ColUpDnEdt->IsValid(); }

TIndexOptions TIndexForm::Options() const
{
    TIndexOptions o;
    o.RunIn = RunInBtn->Checked() ? 1 : 0;
    o.TabSeparator = AlignNumChkBx->Checked() ? 1 : 0;
    o.Level = uint8_t(std::max(0, TabLeaderCmbBx->ItemIndex()));
    o.Columns = FColumnsAllowed && ColUpDnEdt->IsValid() ? ColUpDnEdt->ParseText(ColUpDnEdt->Text()) : 0;
    if (o.Columns < 0)
        o.Columns = 0;
    const int lang = LangCmbBx->ItemIndex();
    o.Language = lang >= 0 && size_t(lang) < FLanguages.size() ? FLanguages[size_t(lang)] : UserDefaultLanguage();
    o.Headings = HChkBx->Checked() ? 1 : 0;
    o.EntryType = IDCmbBx->Text();
    o.Bookmark = BookmarkCmbBx->Text();
    return o;
}

std::u16string TIndexForm::Code(bool preview) const
{
    int32_t columns = 1;
    if (TSection* s = SectionOfParagraph(FDoc, FDoc.Caret.Par))
        columns = std::max<int32_t>(1, s->Format.ColumnCount);
    return BuildIndexCode(Options(), FColumnsAllowed, preview, columns);
}

void TIndexForm::ControlChange(TObject*)
{
    if (Refreshing)
        return;
    Refreshing = true;
    const bool indented = IndentedBtn->Checked();
    AlignNumChkBx->SetEnabled(indented);
    TabLeaderCmbBx->SetEnabled(indented && AlignNumChkBx->Checked());
    // "Auto" stands for no column count.
    if (FColumnsAllowed && ColUpDnEdt->IsValid() && ColUpDnEdt->ParseText(ColUpDnEdt->Text()) == 0 &&
        ColUpDnEdt->Text() != u"Auto")
        ColUpDnEdt->SetText(u"Auto");
    Refreshing = false;
    if (ColumnsValid())
        UpdatePreview();
}

void TIndexForm::UpdatePreview()
{
    if (FPreview) {
        DeleteObject(FPreview);
        FPreview = nullptr;
    }
    const auto data = zrv::platform::FindResourceData("DOCTEMPLATE", "INDEXPREVIEW");
    const int width = std::max(PreviewImg->Width() - 20, 40);
    const int32_t twips = MulDiv(width, 1440, Screen->PixelsPerInch());
    TDoc* doc = NewPreviewDocument(twips, PreviewPageHeight);
    TDocOpeningOptions open;
    InitOpeningOptions(open, data.data(), int32_t(data.size()));
    open.Format = dfmtRtf;
    PreviewText.clear();
    if (!data.empty() && doc->Open(open)) {
        if (auto* own = static_cast<TStyleList*>(FDoc.StyleList); own && doc->StyleList)
            static_cast<TStyleList*>(doc->StyleList)->Assign(*own);
        // The sample's pages as wide as the picture, 22 inches high; set on
        // the sections themselves, as the scratch document has no lines yet.
        for (int i = 0; doc->Sections && i < doc->Sections->Count(); ++i) {
            TPageSetup& setup = doc->Sections.At(i)->PageSetup;
            setup.Width = twips;
            setup.Height = PreviewPageHeight;
            setup.LeftMargin = setup.RightMargin = setup.BottomMargin = PreviewMargin;
            setup.TopMargin = 0;
            ClampPageSetup(setup);
        }
        for (int32_t p = 0; p < doc->ParCount(); ++p)
            doc->Par(p)->Flags &= uint16_t(~pfLaidOut);
        ResetLayout(*doc);
        PaginateAll(*doc);
        CancelSelection(*doc, 0);
        MoveCaretTo(*doc, DocPosAt(doc->StoryLastParagraph(stMain), 0), 0);
        BuildIndex(*doc, Code(true));
        // The sample entries go; the index stays.
        const int32_t indexPar = std::max<int32_t>(0, doc->StoryLastParagraph(stMain));
        int32_t firstIndexPar = 0;
        if (TField* index = FieldOfTypeAtSelection(*doc, ftIndex))
            firstIndexPar = index->Range.Start.Par;
        if (firstIndexPar > 0)
            PerformOperation(doc, TOpDeleteFragments{.Start = DocPosAt(0, 0),
                                                     .End = DocPosAt(firstIndexPar - 1,
                                                                     doc->GetParLength(firstIndexPar - 1))});
        for (int32_t p = 0; p <= std::min(indexPar, doc->StoryLastParagraph(stMain)); ++p)
            PreviewText += GetMultiParText(doc, TDocRange{DocPosAt(p, 0), DocPosAt(p, doc->GetParLength(p))}, 0);
        FPreview = RenderChangedPreview(*doc);
    }
    delete doc;
    FitScrolledPreview(PreviewImg, PreviewBar, FPreview, 0);
}

void TIndexForm::PaintPreview() { PaintScrolledPreview(PreviewImg, PreviewBar, FPreview, 0); }

void TIndexForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (!OkWithValidValues({FColumnsAllowed ? ColUpDnEdt : nullptr}))
        return;
    if (!CheckTypedBookmark(FDoc, BookmarkCmbBx))
        ModalResult = mrNone;
}

bool ShowIndexDialog(TDoc& doc, std::u16string& code, bool columnsAllowed)
{
    std::unique_ptr<TIndexForm> f(new TIndexForm(nullptr, doc, code, columnsAllowed));
    if (ShowDialog(*f) != mrOk)
        return false;
    code = f->Code(false);
    return true;
}

// ---- commands ----------------------------------------------------------------------------------------

TField* RunMarkIndexEntry(TDoc& doc)
{
    const std::u16string proposal = EntryProposal(doc);
    std::u16string code = u"XE " + Quoted(proposal);
    const int result = ShowIndexEntryDialog(doc, code, 0);
    if (result == mrOk) {
        MarkIndexEntry(doc, code);
        const TList& entries = IndexEntriesOf(doc);
        for (int i = 0; i < entries.Count(); ++i)
            if (TField* f = entries.Obj<TField>(i); f->Text == code)
                return f;
    } else if (result == mrAll) {
        const int before = CountEntries(doc);
        MarkAllIndexEntries(doc, {proposal}, {code});
        ShowInformation(Format("New entries added: %d", {CountEntries(doc) - before}));
    }
    return nullptr;
}

namespace {

bool CaretInTable(TDoc& doc)
{
    return ParInTable(doc, GetSelStartOrCaret(doc).Par);
}

// The last INDEX field of the document, nullptr when none.
TField* LastIndex(TDoc& doc)
{
    TField* last = nullptr;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkField && f->FieldType == ftIndex)
            last = f;
    return last;
}

void RememberDefaultIndex(const std::u16string& code)
{
    if (TGeneralOptions* g = LiveOptions().General) {
        TIndexOptions o = IndexOptionsOf(code);
        o.EntryType.clear();
        o.Bookmark.clear();
        g->IndexInstr = BuildIndexCode(o, true, false, 0);
    }
}

} // namespace

void RunInsertIndex(TDoc& doc)
{
    std::u16string code;
    bool isNew = true;
    if (!FieldOfTypeAtSelection(doc, ftIndex)) {
        if (TField* existing = LastIndex(doc)) {
            TCompoundFragment* saved = CloneCompoundFragment(SelectionOf(doc));
            const TDocPos caret = doc.Caret, anchor = doc.SelAnchor;
            SelectFieldList(doc, {existing});
            const int answer =
                AskMessageBox("This document already contains an index.\r\rClick \"Yes\" to modify the selected "
                              "index.\r\rClick \"No\" to create a new index.",
                              mkConfirmation, mbYes | mbNo | mbCancel);
            if (answer == mrYes) {
                code = existing->Text;
                isNew = false;
            } else {
                SelectionOf(doc).AssignRanges(*saved);
                doc.SelAnchor = anchor;
                MoveCaretTo(doc, caret, 0);
                SelectionChanged(doc);
            }
            ReleaseCompoundFragment(saved);
            if (answer != mrYes && answer != mrNo)
                return;
        }
    } else {
        code = FieldOfTypeAtSelection(doc, ftIndex)->Text;
        isNew = false;
    }
    if (isNew)
        code = LiveOptions().General ? LiveOptions().General->IndexInstr : u"INDEX";
    if (!ShowIndexDialog(doc, code, !CaretInTable(doc)))
        return;
    if (isNew)
        RememberDefaultIndex(code);
    BuildIndex(doc, code);
}

void RunModifyIndex(TDoc& doc)
{
    TField* index = FieldOfTypeAtSelection(doc, ftIndex);
    if (!index)
        return;
    std::u16string code = index->Text;
    if (ShowIndexDialog(doc, code, !CaretInTable(doc)))
        BuildIndex(doc, code);
}
