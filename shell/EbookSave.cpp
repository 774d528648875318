/*
 * Saves a document as an EPUB book through a dialog for metadata, cover, margins and fonts.
 * SaveAsEbook asks for the path, copies the options and shows the form, whose controls write to
 * the live options at once; Cancel copies the snapshot back. On Save the chosen cover becomes an
 * undoable step in the document, then the metadata is exported and stored under the document's
 * key. Preview makes the same cover and export calls with a temporary file and undoes the cover
 * step afterwards. The form's covers, thumbnails and box items share one index.
 */
#include "shell/PictureDialogs.h"
#include "foundation/DialogWatch.h"
#include "shell/EbookSave.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "commands/FileBandHooks.h"
#include "commands/Command.h"
#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/Paste.h"
#include "editing/ShapeOps.h"
#include "foundation/Colors.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "foundation/ValEdit.h"
#include "layout/TextArea.h"
#include "layout/Caret.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "resources/CommandIds.h"
#include "services/find_clip/ClippyBank.h"
#include "services/find_clip/Clipboard.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/WebPageSave.h"

namespace fs = std::filesystem;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

constexpr int kEbookHelpTopic = 37610;
constexpr uint8_t kFormatPictureStep = 35; // "format picture"
// The position in this list is what EbookMargUnit stores, so reordering the units would change the
// meaning of saved options.
const char16_t* const kMarginUnits[] = {u"%", u"in", u"cm", u"em", u"pt", u"px"};
// The position is the stored EbookFntSave value; ControlChange shows the exceptions button for
// position 2.
const char16_t* const kFontModes[] = {u"Don't save", u"Save, but don't embed", u"Save and embed"};
constexpr char16_t kLoadFromFile[] = u"Load\r\nfrom\r\nfile...";

// Both shortcuts return references into the live options, so a write through them takes effect at
// once and can be taken back only from a snapshot.
TGeneralOptions& General() { return *LiveOptions().General; }
TLoadSaveOptions& LoadSave() { return *LiveOptions().LoadSave; }

void SetBit(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? word | bit : word & ~bit;
}

bool FileExistsU(const std::u16string& path)
{
    std::error_code ec;
    // The error code overload turns a failed lookup into false instead of an exception. A folder
    // also gives false.
    return !path.empty() && fs::is_regular_file(fs::path(Utf16ToUtf8(path)), ec);
}

// An empty key finds nothing, so a document without a key gets no stored metadata. The result
// points into the options holder's list and should not be kept across a change of that list.
TEbookMetaEntry* FindMetaEntry(const std::u16string& key)
{
    if (key.empty())
        return nullptr;
    for (TEbookMetaEntry& e : GetOptionsHolder()->EbookMeta)
        if (e.Path == key)
            return &e;
    return nullptr;
}

// A margin text with "." whatever separator was typed.
std::u16string NormalisedNumber(std::u16string text)
{
    std::replace(text.begin(), text.end(), u',', u'.');
    return text;
}

} // namespace

// The character test comes first because strtod alone would also take signs, exponents and leading
// blanks. The end test then catches what is left: "1.2.3" stops after "1.2" and "." converts
// nothing, so both fail, while "2,5" passes as 2.5.
bool IsValidEbookMargin(const std::u16string& text)
{
    const std::string s = Utf16ToUtf8(NormalisedNumber(text));
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && v >= 0;
}

// The document of the clip bank gets a fixed key whatever its file name is, so its metadata is
// found again under that one entry. For other documents the key is the file name, which may be
// empty.
std::u16string EbookDocumentKey(TDoc& doc)
{
    if (TClipboardManager* clip = GetClipboardManager(); clip && clip->HasClippyBank())
        if (TClippyBank* bank = clip->GetClippyBank(); bank && bank->Doc() == &doc)
            return u"Darido Zoda";
    return doc.FileName;
}

// ---- the main dialog --------------------------------------------------------------------

TEbookForm::TEbookForm(TComponent* AOwner, TDoc& doc, const std::u16string& bookPath)
    : TFormatDlgForm(AOwner, u"Save As eBook", kEbookHelpTopic), FDoc(doc), FBookPath(bookPath)
{
    auto edit = [this](const std::u16string& hint = {}) {
        auto* e = new TEdit(this);
        e->SetParent(this);
        if (!hint.empty()) {
            e->Hint = hint;
            e->ShowHint = true;
        }
        return e;
    };
    TitleEdt = edit();
    AuthorEdt = edit();
    SubjectEdt = edit();
    DescEdt = edit();
    PubEdt = edit();
    IdEdt = edit(u"A unique identifier for the book, such as an ISBN");
    CoverageEdt = edit(u"Scope of the publication");
    RightsEdt = edit(u"A statement about rights");
    PriceEdt = edit(u"Example: USD 2.99");
    DateEdt = edit(u"Date as YYYY, YYYY-MM, or YYYY-MM-DD.\n\nExamples:\n1995\n2002-05\n2012-07-31");
    CustomDataMemo = new TMemo(this);
    CustomDataMemo->SetParent(this);
    CustomDataMemo->ScrollBars = ssVertical;
    CustomDataMemo->WordWrap = false;
    CustomDataMemo->Hint = u"Additional metadata elements. Example:\n"
                           u"<dc:source id=\"src\">urn:isbn:9780000000000</dc:source>\n"
                           u"<dc:relation>http://www.example.com/</dc:relation>";
    CustomDataMemo->ShowHint = true;

    // The cover box: square items with the pictures' thumbnails.
    FItemHeight = std::max(16, ScaleByUIFont(66) - 4);
    CoverCmbBx = new TComboBox(this);
    CoverCmbBx->SetParent(this);
    CoverCmbBx->Style = csDropDownList;
    CoverCmbBx->ItemHeight = FItemHeight;
    CoverCmbBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        DrawCoverItem(index, dc, rect, state);
    };
    FCovers = ListCoverCandidates(doc);
    // An empty entry at each end stands for "(None)" and "Load from file...", with the document's
    // pictures between them. Three pictures give five entries, the pictures at 1 to 3. Later code
    // depends on the first and last places.
    FCovers.insert(FCovers.begin(), TAvailableCover{});
    FCovers.push_back(TAvailableCover{});
    FChosen = 0;
    std::vector<std::u16string> items;
    for (size_t i = 0; i < FCovers.size(); ++i) {
        if (FCovers[i].Chosen)
            FChosen = int(i);
        // Entries without a picture get a null thumbnail, which tells DrawCoverItem to write words
        // instead.
        FThumbnails.push_back(FCovers[i].Picture ? MakeThumbnail(FCovers[i].Picture) : nullptr);
        items.push_back(i == 0 ? std::u16string(u"(None)")
                               : i + 1 == FCovers.size() ? std::u16string(u"Load from file...")
                                                         : u"Picture " + Utf8ToUtf16(std::to_string(i)));
    }
    // If no candidate was marked, FChosen is still 0 and "(None)" becomes the chosen entry, so
    // LoadCoverFromFile has an entry to go back to.
    FCovers[size_t(FChosen)].Chosen = true;
    CoverCmbBx->SetItems(items);
    CoverCmbBx->SetItemIndex(FChosen);
    // As many items as fit below the box, at least three.
    {
        const int screen = GetSystemMetrics(SM_CYSCREEN);
        // The space is worked out as if the form stood centred on the screen, and is cut off at
        // zero before the division.
        const int below = std::max(0, screen - (screen - Height()) / 2 - FItemHeight - 10 - ScaleByUIFont(300));
        CoverCmbBx->DropDownCount = std::max(3, below / std::max(1, FItemHeight));
    }
    CoverCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };

    MargChkBx = NewCheck(this, u"Save page mar&gins", 0, false);
    MargSetupBtn = NewButton(this, u"Set&up...");
    FntCmbBx = new TComboBox(this);
    FntCmbBx->SetParent(this);
    FntCmbBx->Style = csDropDownList;
    FntCmbBx->SetItems({kFontModes[0], kFontModes[1], kFontModes[2]});
    EmbedExBtn = NewButton(this, u"E&xceptions...");
    NoteContNumChkBx = NewCheck(this, u"Nu&mber notes continuously", 0, false);
    EncloseNoteRefChkBx = NewCheck(this, u"Enclose note references in curly &brackets", 0, false);
    ManLstChkBx = NewCheck(this, u"Save manual &lists", 0, false);
    Limit300ChkBx = NewCheck(this, u"Limit topic file si&ze to 300 KB", 0, false);
    PreviewBtn = NewButton(this, u"Previe&w in eBook Reader...");
    PreviewBtn->SetWidth(ScaleByUIFont(170));
    for (TButton* b : {MargSetupBtn, EmbedExBtn, PreviewBtn})
        b->OnClick = [this](TObject* s) { ControlChange(s); };
    for (TCheckBox* c : {MargChkBx, NoteContNumChkBx, EncloseNoteRefChkBx, ManLstChkBx, Limit300ChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    FntCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };

    // The fields: stored metadata of this document, else its properties with
    // the publisher and rights of the document saved last.
    TEbookMetadata meta;
    if (const TEbookMetaEntry* e = FindMetaEntry(EbookDocumentKey(doc))) {
        UnpackEbookRecord(e->Data, meta);
    } else {
        meta = DefaultEbookMetadata(doc, bookPath);
        if (const TEbookMetaEntry* last = FindMetaEntry(LoadSave().EbookLastSavedDoc)) {
            TEbookMetadata before;
            UnpackEbookRecord(last->Data, before);
            meta.Field[TEbookMetadata::emPublisher] = before.Field[TEbookMetadata::emPublisher];
            meta.Field[TEbookMetadata::emRights] = before.Field[TEbookMetadata::emRights];
        }
    }
    SetMetadata(meta);

    // The option controls from the options.
    MargChkBx->SetChecked(General().FlagsDOff & dofEbookSavePageMargins);
    // A stored value outside the three modes is pulled to the nearest one, so the box has a
    // selection.
    FntCmbBx->SetItemIndex(std::clamp(LoadSave().EbookFntSave, 0, 2));
    NoteContNumChkBx->SetChecked(General().FlagsDOn & dnEbookNumberNotesContinuously);
    EncloseNoteRefChkBx->SetChecked(General().FlagsDOff & dofEbookEncloseNoteRefsInBraces);
    ManLstChkBx->SetChecked(General().FlagsDOff & dofEbookSaveManualLists);
    Limit300ChkBx->SetChecked(General().FlagsDOn & dnEbookLimitTopicFileSize);

    TLayoutGrid grid(ScaleByUIFont(6));
    int row = 0;
    grid.Add(NewLabel(this, u"Please specify information about your eBook.\nAll fields are optional except for the "
                            u"\"Book title\"."),
             row++, 0, 1, 4);
    struct TField {
        const char16_t* Caption;
        TWinControl* Control;
    };
    const TField fields[] = {{u"Book &title:", TitleEdt},          {u"&Author:", AuthorEdt},
                             {u"&Subject:", SubjectEdt},           {u"&Description:", DescEdt},
                             {u"&Publisher:", PubEdt},             {u"Ide&ntifier:", IdEdt},
                             {u"&Coverage:", CoverageEdt},         {u"&Rights:", RightsEdt},
                             {u"Pr&ice:", PriceEdt},               {u"Publication dat&e:", DateEdt}};
    // Each label is given its edit as the linked control, and both use the same row before the
    // counter moves on.
    for (const TField& f : fields) {
        grid.Add(NewLabel(this, f.Caption, f.Control), row, 0);
        grid.Add(f.Control, row++, 1, 1, 1, ScaleByUIFont(260));
    }
    grid.Add(NewLabel(this, u"Custom\ndata:", CustomDataMemo), row, 0);
    grid.Add(CustomDataMemo, row++, 1, 1, 1, ScaleByUIFont(260), ScaleByUIFont(60));
    // The cover and the options in the right column.
    int right = 1;
    grid.Add(NewLabel(this, u"Co&ver image:", CoverCmbBx), right++, 2, 1, 2);
    // The box takes three grid rows, so the row counter moves by three afterwards; otherwise the
    // margin controls would share its rows.
    grid.Add(CoverCmbBx, right, 2, 3, 2, FItemHeight + ScaleByUIFont(24), FItemHeight + 6, false);
    right += 3;
    grid.Add(MargChkBx, right, 2);
    grid.Add(MargSetupBtn, right++, 3, 1, 1, 0, 0, false);
    grid.Add(NewLabel(this, u"&Fonts:", FntCmbBx), right++, 2, 1, 2);
    grid.Add(FntCmbBx, right, 2, 1, 1, ScaleByUIFont(160));
    grid.Add(EmbedExBtn, right++, 3, 1, 1, 0, 0, false);
    for (TCheckBox* c : {NoteContNumChkBx, EncloseNoteRefChkBx, ManLstChkBx, Limit300ChkBx})
        grid.Add(c, right++, 2, 1, 2);
    PlaceContent(grid, {PreviewBtn});
    Buttons()->OkButton->SetCaption(u"Save");
    // No control matches a null sender, so this call changes no option and just sets the state of
    // the two buttons that depend on other controls.
    ControlChange(nullptr);
    SetActiveControl(TitleEdt);
}

// The thumbnails are GDI bitmaps held by the form and have to be deleted here. The worded entries
// hold null.
TEbookForm::~TEbookForm()
{
    for (HBITMAP b : FThumbnails)
        if (b)
            DeleteObject(b);
}

void TEbookForm::SetMetadata(const TEbookMetadata& meta)
{
    // The order of the edits is the field numbering of TEbookMetadata up to emCustom.
    // CollectMetadata has the same array, and both must change together, or values would move to
    // other fields.
    TEdit* edits[] = {TitleEdt, AuthorEdt, SubjectEdt, DescEdt, PubEdt, IdEdt, CoverageEdt, RightsEdt, PriceEdt, DateEdt};
    for (int i = 0; i < TEbookMetadata::emCustom; ++i)
        edits[i]->SetText(meta.Field[i]);
    // The memo shows the stored CR LF lines one by one.
    CustomDataMemo->SetLines(SplitLines(meta.Field[TEbookMetadata::emCustom]));
}

TEbookMetadata TEbookForm::CollectMetadata() const
{
    TEbookMetadata meta;
    const TEdit* edits[] = {TitleEdt, AuthorEdt, SubjectEdt, DescEdt, PubEdt, IdEdt, CoverageEdt, RightsEdt, PriceEdt, DateEdt};
    for (int i = 0; i < TEbookMetadata::emCustom; ++i)
        meta.Field[i] = edits[i]->Text();
    std::u16string custom;
    const std::vector<std::u16string> lines = CustomDataMemo->Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        custom += (i ? u"\r\n" : u"") + lines[i];
    // Empty lines at the end are dropped, so a memo holding nothing but line breaks gives an empty
    // text, for which the XML check in ValidateEbookForm is skipped.
    while (!custom.empty() && (custom.back() == u'\n' || custom.back() == u'\r'))
        custom.pop_back();
    meta.Field[TEbookMetadata::emCustom] = custom;
    return meta;
}

// One handler serves the form's own controls and tells them apart by sender. Changes go straight
// to the live options without waiting for OK, which is why SaveAsEbook needs its snapshot.
void TEbookForm::ControlChange(TObject* sender)
{
    // The last entry is an action, not a cover. The load routine sets the selection itself, so
    // nothing else has to be updated here.
    if (sender == CoverCmbBx && CoverCmbBx->ItemIndex() == CoverCmbBx->Count() - 1) {
        LoadCoverFromFile();
        return;
    }
    if (sender == MargChkBx)
        SetBit(General().FlagsDOff, dofEbookSavePageMargins, MargChkBx->Checked());
    if (sender == MargSetupBtn)
        EditEbookMargins();
    if (sender == FntCmbBx && FntCmbBx->ItemIndex() >= 0)
        LoadSave().EbookFntSave = FntCmbBx->ItemIndex();
    if (sender == EmbedExBtn)
        EditEbookFontExceptions();
    if (sender == NoteContNumChkBx)
        SetBit(General().FlagsDOn, dnEbookNumberNotesContinuously, NoteContNumChkBx->Checked());
    if (sender == EncloseNoteRefChkBx)
        SetBit(General().FlagsDOff, dofEbookEncloseNoteRefsInBraces, EncloseNoteRefChkBx->Checked());
    if (sender == ManLstChkBx)
        SetBit(General().FlagsDOff, dofEbookSaveManualLists, ManLstChkBx->Checked());
    if (sender == Limit300ChkBx)
        SetBit(General().FlagsDOn, dnEbookLimitTopicFileSize, Limit300ChkBx->Checked());
    if (sender == PreviewBtn)
        Preview();
    MargSetupBtn->SetEnabled(MargChkBx->Checked());
    EmbedExBtn->SetVisible(FntCmbBx->ItemIndex() == 2);
}

void TEbookForm::LoadCoverFromFile()
{
    // The box shows the cover until a picture is loaded.
    int back = FChosen;
    for (int i = 0; i < int(FCovers.size()); ++i)
        if (FCovers[size_t(i)].Chosen)
            back = i;
    CoverCmbBx->SetItemIndex(back);
    std::u16string file;
    if (!ChoosePictureFile(file, std::u16string()))
        return;
    // The shape is made in the document just to draw the thumbnail and is deleted at the end.
    // ApplyCoverChoice loads the file again when the cover is really set.
    TShape* shape = LoadPictureShape(FDoc, file, PictureKindOfFileName(file), 0);
    if (!shape)
        return;
    const size_t last = FCovers.size() - 1;
    // A picture loaded earlier sits right before the last entry and is replaced. Otherwise a new
    // place is opened there: with (None), Picture 1 and the load entry, the file goes to index 2
    // and the load entry moves to 3. FChosen lies before that place and stays valid.
    size_t slot = last - 1;
    if (FCovers[slot].FileName.empty()) {
        slot = last;
        FCovers.insert(FCovers.begin() + long(slot), TAvailableCover{});
        // Covers, thumbnails and box items must grow at the same index, since drawing and choosing
        // use one index for the three lists.
        FThumbnails.insert(FThumbnails.begin() + long(slot), nullptr);
        std::vector<std::u16string> items = CoverCmbBx->Items();
        items.insert(items.begin() + long(slot), std::u16string());
        CoverCmbBx->SetItems(items);
    }
    FCovers[slot].FileName = file;
    // The shape does not outlive this method, so no pointer to it is kept; the file name marks the
    // entry as a loaded one.
    FCovers[slot].Picture = nullptr;
    if (FThumbnails[slot])
        DeleteObject(FThumbnails[slot]);
    FThumbnails[slot] = MakeThumbnail(shape);
    std::vector<std::u16string> items = CoverCmbBx->Items();
    items[slot] = FileNameOf(file);
    CoverCmbBx->SetItems(items);
    CoverCmbBx->SetItemIndex(int(slot));
    DeleteShape(FDoc, shape);
}

// Stops at the first problem, moves the focus to its control and reports it. Both Preview and the
// OK button go through here, so neither exports with a blank title or a malformed date.
bool TEbookForm::ValidateEbookForm()
{
    auto fail = [this](TWinControl* control) {
        // In the VCL, setting the focus to a control that cannot take it raises an error, hence
        // the question first.
        if (control->CanFocus())
            control->SetFocus();
        SetActiveControl(control);
        return false;
    };
    if (TitleEdt->Text().empty()) {
        fail(TitleEdt);
        ShowInfoBox("This value cannot be blank.");
        return false;
    }
    if (!DateEdt->Text().empty() && !IsValidPublicationDate(DateEdt->Text())) {
        fail(DateEdt);
        ShowInfoBox("Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.");
        return false;
    }
    const int sel = CoverCmbBx->ItemIndex();
    // The file may have been moved or deleted since it was picked, so it is looked up again.
    // Pictures from the document have no file name and skip this.
    if (sel > 0 && sel < int(FCovers.size()) && !FCovers[size_t(sel)].FileName.empty() &&
        !FileExistsU(FCovers[size_t(sel)].FileName)) {
        ShowErrorBoxFmtW("Cannot open file \"%s\".", FCovers[size_t(sel)].FileName);
        return fail(CoverCmbBx);
    }
    // The custom data goes into the package as it stands: it must be XML.
    const std::u16string custom = CollectMetadata().Field[TEbookMetadata::emCustom];
    if (!custom.empty() && !IsWellFormedXmlContent(custom)) {
        fail(CustomDataMemo);
        ShowInfoBox("The custom data must be well-formed XML elements.");
        return false;
    }
    return true;
}

// Returns true only when it has made an undo step, so that Preview knows whether there is one to
// take back. The chosen entry, no selection and the load entry leave the document alone. FChosen
// is not updated, which fits Preview, where the document returns to its former state.
bool TEbookForm::ApplyCoverChoice()
{
    const int sel = CoverCmbBx->ItemIndex();
    if (sel < 0 || sel == FChosen || sel + 1 >= int(FCovers.size()))
        return false;
    const TAvailableCover& choice = FCovers[size_t(sel)];
    TShape* loaded = nullptr;
    if (!choice.FileName.empty()) {
        // The file is loaded before the operation begins, so a picture that cannot be read leaves
        // no empty step behind.
        loaded = LoadPictureShape(FDoc, choice.FileName, PictureKindOfFileName(choice.FileName), 0);
        if (!loaded)
            return false;
    }
    CaretServices.LeaveHeaderFooterEditing(FDoc);
    TOperation* op = BeginOperation(&FDoc, kFormatPictureStep);
    // The old cover bookmark goes first, so the new choice does not compete with it.
    if (TField* old = FindBookmark(FDoc, EbookCoverBookmark))
        RemoveFieldMarker(FDoc, old);
    const int32_t first = FDoc.StoryFirstParagraph(stMain);
    const TDocPos start{first, 0, 0, 0};
    CancelSelection(FDoc, 0);
    MoveCaretTo(FDoc, start, 0);
    if (sel == 0) {
        // The bookmark is set at the start of the text with nothing selected. Without it, a
        // picture in the first paragraph would still count as the cover.
        InsertBookmarkBody(FDoc, EbookCoverBookmark);
    } else if (!loaded) {
        // The selection covers exactly one character, the picture's place in its paragraph, so the
        // bookmark encloses the picture alone.
        SetSelection(FDoc, choice.Par, choice.Char, 0, choice.Char + 1, choice.Par);
        InsertBookmarkBody(FDoc, EbookCoverBookmark);
    } else {
        // A new first paragraph, centred, holding the picture: the first
        // paragraph's picture is the cover without a bookmark.
        loaded->Props->FitMark = 1;
        InsertPlainText(FDoc, u"\r", start, 0);
        TParFormat format;
        // Everything starts as undefined, so just the style and the alignment set next are applied
        // to the new paragraph.
        SetParFormatUndefined(format);
        SetParAttr(format, ppStyle, 0);
        SetParAttr(format, ppAlign, 1);
        const TDocRange firstPar{start, start};
        FormatParagraphs(FDoc, nullptr, &firstPar, format);
        int32_t width = 0, height = 0;
        GetTextAreaSize(FDoc, width, height);
        // The picture is fitted to the text area before its object code is inserted, so that it
        // enters the text at its final size.
        loaded->ShrinkToFit(width, height, false);
        TMemory content;
        AppendFormatCode(content, icObject, loaded->Handle);
        InsertText(FDoc, content, start, 0, stMain, 0);
    }
    CancelSelection(FDoc, 0);
    MoveCaretTo(FDoc, start, 0);
    PopOperation(&FDoc);
    ApplyPostActions(&FDoc);
    EndOperation(&FDoc, op);
    return true;
}

void TEbookForm::Preview()
{
    if (!ValidateEbookForm())
        return;
    // The file of the previous preview is removed first. A failure, for instance because a reader
    // still holds it open, is ignored, and the new preview gets its own name.
    if (!FPreviewFile.empty()) {
        std::error_code ec;
        fs::remove(fs::path(Utf16ToUtf8(FPreviewFile)), ec);
    }
    FPreviewFile = MakeTempFileName(u".epub");
    const bool step = ApplyCoverChoice();
    const TEbookResult result = ExportEbook(FDoc, FPreviewFile, CollectMetadata());
    // The cover step is taken back before the result is looked at, so a failed export leaves the
    // document unchanged as well. Clearing the redo part keeps the user from redoing a step that
    // was made for the preview.
    if (step) {
        UndoStep(&FDoc, true);
        ClearRedoPart(&FDoc);
    }
    if (!result.Ok) {
        ShowErrorBox(result.Error);
        return;
    }
    // Results up to 32 mean failure, as with ShellExecute.
    if (ShellOpen(FPreviewFile) <= 32)
        ShowInfoBox("There is no EPUB reader in your system, or there are problems with running it.");
}

void TEbookForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // Resetting the modal result keeps the dialog open, so the user can correct the entry.
    if (ModalResult == mrOk && !ValidateEbookForm())
        ModalResult = mrNone;
}

// The caller owns the returned bitmap; the form deletes it in its destructor or when another file
// takes the slot. Without a picture the result is a plain square in the window colour.
HBITMAP TEbookForm::MakeThumbnail(TShape* shape) const
{
    const int side = FItemHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, side, side);
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRectColor(dc, RECT{0, 0, side, side}, GetSysColor(COLOR_WINDOW));
    if (shape && shape->Picture && shape->Props) {
        const int64_t w = std::max(1, shape->Props->NaturalWidth), h = std::max(1, shape->Props->NaturalHeight);
        const int box = side - 4;
        // The longer side fills the box and the other follows in proportion, with at least one
        // pixel. With a side of 62 the box is 58, so a 200 by 100 picture becomes 58 by 29 at left
        // 2, top 16. The 64-bit sizes keep the product from overflowing.
        const int tw = int(w >= h ? box : std::max<int64_t>(1, box * w / h));
        const int th = int(h >= w ? box : std::max<int64_t>(1, box * h / w));
        const RECT r{(side - tw) / 2, (side - th) / 2, (side - tw) / 2 + tw, (side - th) / 2 + th};
        DrawPictureOnce(*shape->Picture, dc, r);
    }
    // The bitmap has to be deselected before the DC is deleted, as it is handed on to the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

void TEbookForm::DrawCoverItem(int index, HDC dc, const RECT& rect, UINT state)
{
    if (index < 0 || index >= int(FCovers.size()))
        return;
    // The highlight fills the whole row first; the square drawn over it keeps its own background,
    // so a selected entry shows the colour around the square.
    FillRectColor(dc, rect, GetSysColor((state & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int side = FItemHeight;
    const int left = rect.left + 2, top = rect.top + std::max(0, int(rect.bottom - rect.top - side) / 2);
    RECT square{left, top, left + side, top + side};
    if (HBITMAP thumb = FThumbnails[size_t(index)]) {
        zrv::platform::DrawBitmap(dc, square.left, square.top, side, side, thumb);
        return;
    }
    // "(None)" and "Load from file..." as words on the square.
    FillRectColor(dc, square, GetSysColor(COLOR_WINDOW));
    const std::u16string text = index == 0 ? std::u16string(u"(None)") : std::u16string(kLoadFromFile);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    RECT measure = square;
    // This call only measures. DrawText centres vertically for single lines alone, so wrapped text
    // is shifted by hand: 39 pixels of text in a square of 62 move down by 11.
    DrawTextW(dc, text.c_str(), int(text.size()), &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    RECT centred = square;
    centred.top += std::max(0, int((square.bottom - square.top) - (measure.bottom - measure.top)) / 2);
    DrawTextW(dc, text.c_str(), int(text.size()), &centred, DT_CENTER | DT_WORDBREAK);
    SelectObject(dc, oldFont);
}

// ---- page margins -------------------------------------------------------------------------

TEbookPgMargForm::TEbookPgMargForm(TComponent* AOwner) : TFormatDlgForm(AOwner, u"Page margins", kEbookHelpTopic)
{
    const TLoadSaveOptions& l = LoadSave();
    auto edit = [this](const std::string& value) {
        auto* e = new TEdit(this);
        e->SetParent(this);
        // The options hold margins with a point; the edits show them with the separator that
        // UseDecimalSeparator puts in, and ButtonRowClick turns a comma back into a point.
        e->SetText(Utf8ToUtf16(UseDecimalSeparator(value)));
        return e;
    };
    // Stored left, right, top, bottom.
    LeftEdt = edit(l.EbookMarg[0]);
    RightEdt = edit(l.EbookMarg[1]);
    TopEdt = edit(l.EbookMarg[2]);
    BottomEdt = edit(l.EbookMarg[3]);
    UnitCmbBx = new TComboBox(this);
    UnitCmbBx->SetParent(this);
    UnitCmbBx->Style = csDropDownList;
    UnitCmbBx->SetItems({kMarginUnits[0], kMarginUnits[1], kMarginUnits[2], kMarginUnits[3], kMarginUnits[4],
                         kMarginUnits[5]});
    UnitCmbBx->SetItemIndex(std::clamp(l.EbookMargUnit, 0, 5));
    TLayoutGrid grid(ScaleByUIFont(6));
    const int w = ScaleByUIFont(70);
    grid.Add(NewLabel(this, u"&Top:", TopEdt), 0, 0);
    grid.Add(TopEdt, 0, 1, 1, 1, w);
    grid.Add(NewLabel(this, u"&Left:", LeftEdt), 1, 0);
    grid.Add(LeftEdt, 1, 1, 1, 1, w);
    grid.Add(NewLabel(this, u"&Right:", RightEdt), 1, 2);
    grid.Add(RightEdt, 1, 3, 1, 1, w);
    grid.Add(NewLabel(this, u"&Bottom:", BottomEdt), 2, 0);
    grid.Add(BottomEdt, 2, 1, 1, 1, w);
    grid.Add(NewLabel(this, u"&Units:", UnitCmbBx), 3, 0);
    grid.Add(UnitCmbBx, 3, 1, 1, 1, w);
    PlaceContent(grid);
    SetActiveControl(TopEdt);
}

void TEbookPgMargForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // The four texts are checked before the first one is stored, so a bad number leaves the old
    // margins complete. The first bad edit in this order gets the focus.
    for (TEdit* e : {TopEdt, LeftEdt, RightEdt, BottomEdt})
        if (!IsValidEbookMargin(e->Text())) {
            if (e->CanFocus())
                e->SetFocus();
            SetActiveControl(e);
            ShowWarningBox("The specified number is invalid.");
            ModalResult = mrNone;
            return;
        }
    TLoadSaveOptions& l = LoadSave();
    l.EbookMargUnit = UnitCmbBx->ItemIndex();
    l.EbookMarg[0] = Utf16ToUtf8(NormalisedNumber(LeftEdt->Text()));
    l.EbookMarg[1] = Utf16ToUtf8(NormalisedNumber(RightEdt->Text()));
    l.EbookMarg[2] = Utf16ToUtf8(NormalisedNumber(TopEdt->Text()));
    l.EbookMarg[3] = Utf16ToUtf8(NormalisedNumber(BottomEdt->Text()));
}

bool EditEbookMargins()
{
    // The form stores the margins itself when OK is accepted; the result just tells whether that
    // happened.
    std::unique_ptr<TEbookPgMargForm> form(new TEbookPgMargForm(GetMainForm()));
    return ShowDialog(*form) == mrOk;
}

// ---- font embedding exceptions -------------------------------------------------------------

TEbookEmbedForm::TEbookEmbedForm(TComponent* AOwner)
    : TFormatDlgForm(AOwner, u"Font Embedding Exceptions", kEbookHelpTopic)
{
    FontLstBx = new TCheckListBox(this);
    FontLstBx->SetParent(this);
    std::vector<std::u16string> names = FontManager ? FontManager->FontListNames() : std::vector<std::u16string>();
    const std::vector<std::u16string> ticked = SplitBarList(LoadSave().EbookFntEmbedEx);
    // Ticked fonts that the font manager does not list are added, so they stay in the exceptions
    // after OK instead of being lost.
    for (const std::u16string& n : ticked)
        if (std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    std::sort(names.begin(), names.end());
    // unique removes adjacent duplicates only, so it depends on the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    FontLstBx->SetItems(names);
    for (size_t i = 0; i < names.size(); ++i)
        FontLstBx->SetChecked(int(i), std::find(ticked.begin(), ticked.end(), names[i]) != ticked.end() ? 1 : 0);
    FontLstBx->AddSelectAllBox();
    FontLstBx->UpdateSelectAll();
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Check the boxes for the &fonts that should never be embedded in your eBooks:", FontLstBx),
             0, 0);
    grid.Add(FontLstBx, 1, 0, 1, 1, ScaleByUIFont(320), ScaleByUIFont(220));
    if (TCheckBox* all = FontLstBx->SelectAllBox())
        grid.Add(all, 2, 0);
    PlaceContent(grid);
    SetActiveControl(FontLstBx);
}

// Each name is followed by two bars, the last one included: ticking A and B gives "A||B||". The
// constructor splits this form again with SplitBarList.
std::u16string TEbookEmbedForm::Exceptions() const
{
    std::u16string out;
    for (int i = 0; i < FontLstBx->Count(); ++i)
        if (FontLstBx->GetChecked(i) == 1)
            out += FontLstBx->Items()[size_t(i)] + u"||";
    return out;
}

bool EditEbookFontExceptions()
{
    std::unique_ptr<TEbookEmbedForm> form(new TEbookEmbedForm(GetMainForm()));
    if (ShowDialog(*form) != mrOk)
        return false;
    // Unlike the margins form, this one leaves storing to its caller, so Cancel needs no undoing.
    LoadSave().EbookFntEmbedEx = form->Exceptions();
    return true;
}

// ---- the command ---------------------------------------------------------------------------

bool SaveAsEbook(TDoc& doc)
{
    std::u16string path;
    // The path comes first; leaving that dialog ends the command before options are copied or a
    // form is made.
    if (!AskSpecialSavePath(doc, "Save Document As eBook...", "EPUB eBook (*.epub)|*.epub", u".epub", dkEbooks, path))
        return false;
    // The dialog changes the options as it goes; Cancel puts them back.
    TGlobalDynamicOptions snapshot;
    TOptionsHolder::CopyOptionRecords(LiveOptions(), snapshot);
    bool saved = false;
    {
        std::unique_ptr<TEbookForm> form(new TEbookForm(GetMainForm(), doc, path));
        if (ShowDialog(*form) == mrOk) {
            // Here the cover step stays in the document's undo list, unlike in Preview. It must
            // come before the export, which reads the cover from the document.
            form->ApplyCoverChoice();
            const TEbookMetadata meta = form->CollectMetadata();
            const TEbookResult result = ExportEbook(doc, path, meta);
            const std::u16string key = EbookDocumentKey(doc);
            // The metadata is kept even when the export fails, so the user need not type it again.
            // A document without a key, such as one with no file name, stores nothing.
            if (!key.empty()) {
                TEbookMetaEntry* entry = FindMetaEntry(key);
                if (!entry) {
                    GetOptionsHolder()->EbookMeta.push_back({key, {}});
                    // The pointer is taken after the entry has been added, since adding can move
                    // the entries.
                    entry = &GetOptionsHolder()->EbookMeta.back();
                }
                entry->Data = PackEbookRecord(meta);
                LoadSave().EbookLastSavedDoc = key;
            }
            if (result.Ok) {
                // The MOBI copy comes from a converter the user installed.
                CreateMobiWithKindleGen(path);
                saved = true;
            } else {
                ShowErrorBox(result.Error);
            }
        } else {
            TOptionsHolder::CopyOptionRecords(snapshot, LiveOptions());
        }
    }
    // The snapshot is released on both paths, after a Cancel has copied it back.
    TOptionsHolder::FreeOptionRecords(snapshot);
    // The cover step may have changed the text, so the document's window is redrawn if it has one.
    if (TDocForm* f = FormOf(&doc))
        f->RepaintView();
    return saved;
}

void InstallEbookSave()
{
    // The command does nothing when there is no target document.
    RegisterCommandRoutine(cmSaveAsEBook, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            SaveAsEbook(*doc);
    });
}
