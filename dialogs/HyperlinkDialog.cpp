#include "dialogs/HyperlinkDialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "dialogs/DialogHooks.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/OperationArgs.h"
#include "document/Par.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/Fields.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "foundation/CommonDialogs.h"
#include "foundation/DialogWatch.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/HexDigits.h"


namespace {

constexpr int32_t EditHyperlinkCommand = 4541;
constexpr int HyperlinkHelpTopic = 8150;
constexpr int MissingBookmarkMessage = 26;

// The document last used by "Book&mark from another document..." (for the run).
std::u16string& RememberedLinkDocument()
{
    static std::u16string name;
    return name;
}

bool SuggestRelativePaths()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->FlagsDOff & dofSuggestRelativeLinkPaths);
}

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// A path relative to a folder ("../x/y.rtf"); the path itself when they
// share nothing but the root.
std::u16string RelativePath(const std::u16string& path, const std::u16string& folder)
{
    auto split = [](const std::u16string& s) {
        std::vector<std::u16string> parts;
        size_t b = 0;
        for (size_t i = 0; i <= s.size(); ++i)
            if (i == s.size() || s[i] == u'/') {
                if (i > b)
                    parts.push_back(s.substr(b, i - b));
                b = i + 1;
            }
        return parts;
    };
    if (folder.empty() || path.empty() || path[0] != u'/')
        return path;
    const std::vector<std::u16string> p = split(path), f = split(folder);
    size_t common = 0;
    while (common < p.size() - 1 && common < f.size() && p[common] == f[common])
        ++common;
    if (common == 0)
        return path;
    std::u16string out;
    for (size_t i = common; i < f.size(); ++i)
        out += u"../";
    for (size_t i = common; i < p.size(); ++i) {
        out += p[i];
        if (i + 1 < p.size())
            out += u'/';
    }
    return out;
}

// A document read from a file for its bookmarks only.
TDoc* LoadHiddenDocument(const std::u16string& path)
{
    TDoc* doc = NewDocWithoutForm();
    doc->InitNewDocument();
    TDocOpeningOptions options;
    options.FileName = path;
    const bool ok = OpenDocCatching(*doc, options);
    if (!ok) {
        doc->CloseFileHandle();
        delete doc;
        return nullptr;
    }
    return doc;
}

void FreeHiddenDocument(TDoc* doc)
{
    doc->CloseFileHandle();
    delete doc;
}

} // namespace

std::u16string FindHexEscapeFromEnd(std::u16string_view text)
{
    for (size_t i = text.size(); i-- > 0;)
        if (text[i] == u'%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]))
            return std::u16string(text.substr(i, 3));
    return {};
}

bool HashLooksLikeFileName(std::u16string_view text)
{
    const size_t hash = text.find(u'#');
    if (hash == std::u16string_view::npos || hash == 0 || IsUrlLike(text))
        return false;
    const size_t dot = text.find_last_of(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const std::u16string_view extension = text.substr(dot + 1);
    return (!extension.empty() && extension.size() <= 3) || IsSupportedFileExtension(extension);
}

THyperlinkForm::THyperlinkForm(TComponent* AOwner, TDoc& doc, int32_t command)
    : TFormatDlgForm(AOwner, u"Insert Hyperlink", HyperlinkHelpTopic), FDoc(doc)
{
    TextEdt = new TEdit(this);
    TextEdt->SetParent(this);
    TipEdt = new TEdit(this);
    TipEdt->SetParent(this);
    URLEdt = new TEdit(this);
    URLEdt->SetParent(this);
    ChooseFileBtn = NewButton(this, u"&File...");
    BookmarkBtn = NewButton(this, u"&Bookmark from the active document...");
    Bookmark2Btn = NewButton(this, u"Book&mark from another document...");
    RelPathChkBx = NewCheck(this, u"S&uggest relative file paths", 0, false);
    RmvBtn = NewButton(this, u"&Deactivate");

    auto* note = new TLabel(this);
    note->SetParent(this);
    note->SetCaption(u"Or use the right-hand buttons to choose a file or document bookmark to create a hyperlink to.");
    note->WordWrap = true;

    const int wide = ScaleByUIFont(300);
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Text to display:", TextEdt, 0, 0, 1, 1, wide);
    AddLabelledAbove(grid, u"&ScreenTip:", TipEdt, 2, 0, 1, 1, wide);
    auto* urlLabel = NewLabel(this,
                              u"Enter the name of the &file, bookmark, or Internet address to create a hyperlink to:",
                              URLEdt);
    urlLabel->WordWrap = true;
    grid.Add(urlLabel, 4, 0, 1, 1, wide, ScaleByUIFont(30));
    grid.Add(URLEdt, 5, 0, 1, 1, wide);
    grid.Add(note, 6, 0, 1, 1, wide, ScaleByUIFont(30));
    grid.Add(RelPathChkBx, 7, 0);
    TLayoutGrid* right = grid.AddGrid(0, 1, 8, 1);
    right->Add(ChooseFileBtn, 0, 0);
    right->Add(BookmarkBtn, 1, 0);
    right->Add(Bookmark2Btn, 2, 0);
    right->AddStretch(3, 0);
    PlaceContent(grid, {RmvBtn});

    ChooseFileBtn->OnClick = [this](TObject*) { ChooseFileBtnClick(); };
    BookmarkBtn->OnClick = [this](TObject*) { BookmarkBtnClick(); };
    Bookmark2Btn->OnClick = [this](TObject*) { Bookmark2BtnClick(); };
    RelPathChkBx->OnClick = [this](TObject*) { RelPathChkBxClick(); };
    RmvBtn->OnClick = [this](TObject*) { RmvBtnClick(); };
    Open(command);
    SetActiveControl(URLEdt);
}

void THyperlinkForm::Open(int32_t command)
{
    Refreshing = true;
    RelPathChkBx->SetChecked(SuggestRelativePaths());
    Refreshing = false;
    TCompoundFragment& sel = SelectionOf(FDoc);
    FHadSelection = HasSelection(FDoc);
    if (command == EditHyperlinkCommand) {
        const std::vector<TField*> links = SelectedHyperlinks(FDoc);
        FField = links.empty() ? nullptr : links.front();
    } else if (sel.Count() <= 1) {
        FField = FieldOfTypeAtSelection(FDoc, ftHyperlink);
    }
    if (FField) {
        SelectFieldList(FDoc, {FField});
        SetCaption(u"Edit Hyperlink");
        std::u16string tip;
        ParseHyperlinkInstruction(FField->Text, Address, Bookmark, &tip);
        TipEdt->SetText(tip);
        URLEdt->SetText(Bookmark.empty() ? Address : Address + u"#" + Bookmark);
    } else {
        RmvBtn->SetVisible(false);
        if (sel.Count() == 1 && !IsDocRangeEmpty(sel.GetRange(0))) {
            TDocRange r = sel.GetRange(0);
            if (CompareDocPos(r.Start, r.End) > 0)
                std::swap(r.Start, r.End);
            if (r.End.Offset > 0 && r.End.Offset >= FDoc.GetParLength(r.End.Par) &&
                FDoc.Par(r.End.Par)->CharAt(r.End.Offset - 1) == chParMark) {
                // The paragraph mark never becomes part of a link.
                TDocPos end = r.End;
                --end.Offset;
                if (CompareDocPos(r.Start, end) >= 0) {
                    CancelSelection(FDoc, 0);
                    MoveCaretTo(FDoc, end, 0);
                } else {
                    SetSelection(FDoc, r.Start.Par, r.Start.Offset, 0, end.Offset, end.Par);
                }
            }
        }
        if (SelectionOf(FDoc).Count() <= 1) {
            const bool selected = HasSelection(FDoc);
            const TDocPos at = GetSelStartOrCaret(FDoc);
            TDocPiece found = GetWebAddressAt(FDoc, at);
            if (found.Length == 0)
                found = GetFileNameAt(FDoc, at);
            if (found.Length > 0) {
                if (!selected) {
                    SetSelection(FDoc, found.Par, found.Offset, 0, found.Offset + found.Length, found.Par);
                    URLEdt->SetText(GetPieceText(&FDoc, found, ptKeepNbsp));
                } else if (at.Par == found.Par && at.Offset == found.Offset) {
                    TDocRange r = SelectionOf(FDoc).GetRange(0);
                    if (CompareDocPos(r.Start, r.End) > 0)
                        std::swap(r.Start, r.End);
                    URLEdt->SetText(GetRangeText(&FDoc, r, ptKeepNbsp));
                }
            }
        }
    }
    // Display text: the selection's, unless it holds objects, breaks or
    // more than one format; then the selection itself is the text.
    if (SelectionOf(FDoc).Count() <= 1 && HasSelection(FDoc)) {
        TDocRange r = SelectionOf(FDoc).GetRange(0);
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
        TCharFormat common{};
        GetCommonCharFormat(FDoc, nullptr, r, common);
        bool mixed = RangeHasControlChars(FDoc, r);
        for (int i = 0; i < CharPropCount && !mixed; ++i)
            mixed = common.P[i] == PropUndefined;
        if (mixed) {
            FTextFixed = true;
            TextEdt->SetText(u"(Current document selection)");
            TextEdt->SetEnabled(false);
            TextEdt->SetColor(clBtnFace);
        } else {
            std::u16string text = GetRangeText(&FDoc, r, ptKeepNbsp);
            if (FField && text == URLEdt->Text())
                text.clear();
            TextEdt->SetText(text);
        }
    }
    BookmarkBtn->SetEnabled(!GetBookmarkNames(FDoc).empty());
}

std::u16string THyperlinkForm::LinkPath(const std::u16string& path) const
{
    if (!RelPathChkBx->Checked() || FDoc.FileName.empty())
        return path;
    return RelativePath(path, FolderOf(FDoc.FileName));
}

void THyperlinkForm::ChooseFileBtnClick()
{
    TOpenDialog dialog(this);
    dialog.Title = "Link to File";
    dialog.Filter = "All Files (*.*)|*.*";
    dialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    if (!dialog.Execute())
        return;
    URLEdt->SetText(LinkPath(dialog.FileName));
}

void THyperlinkForm::BookmarkBtnClick()
{
    std::u16string name;
    if (DialogHooks().ChooseBookmark(FDoc, name) && !name.empty())
        URLEdt->SetText(u"#" + name);
}

void THyperlinkForm::Bookmark2BtnClick()
{
    TOpenDialog dialog(this);
    dialog.FileName = RememberedLinkDocument();
    dialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    dialog.DialogKind = dkDocuments;
    if (!dialog.Execute())
        return;
    const std::u16string path = dialog.FileName;
    TDoc* source = nullptr;
    for (TDoc* open : DialogHooks().OpenDocuments())
        if (open && open->FileName == path)
            source = open;
    TDoc* hidden = nullptr;
    if (!source) {
        hidden = LoadHiddenDocument(path);
        if (!hidden) {
            ShowInformation("This document contains no bookmarks.");
            return;
        }
        source = hidden;
    }
    if (GetBookmarkNames(*source).empty()) {
        ShowInformation("This document contains no bookmarks.");
    } else {
        std::u16string name;
        if (DialogHooks().ChooseBookmark(*source, name) && !name.empty()) {
            RememberedLinkDocument() = path;
            URLEdt->SetText(LinkPath(path) + u"#" + name);
        }
    }
    if (hidden)
        FreeHiddenDocument(hidden);
}

void THyperlinkForm::RelPathChkBxClick()
{
    if (Refreshing)
        return;
    if (TGeneralOptions* g = LiveOptions().General) {
        if (RelPathChkBx->Checked())
            g->FlagsDOff |= dofSuggestRelativeLinkPaths;
        else
            g->FlagsDOff &= ~dofSuggestRelativeLinkPaths;
    }
}

void THyperlinkForm::RmvBtnClick()
{
    RemoveHyperlinkAtSelection(FDoc);
    FRemoved = true;
    ModalResult = mrOk;
}

bool THyperlinkForm::Validate()
{
    const std::u16string url = URLEdt->Text();
    auto stay = [this] {
        if (URLEdt->CanFocus())
            URLEdt->SetFocus();
        return false;
    };
    if (url.empty()) {
        ShowInformation("This value cannot be blank.");
        return stay();
    }
    if (url[0] == u'#' && !BookmarkExists(FDoc, url.substr(1))) {
        const int answer = AskOptionalMessage(
            Format("The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still "
                          "want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a "
                          "target from the existing bookmarks.",
                          {url.substr(1)}),
            mkConfirmation, MissingBookmarkMessage);
        if (answer == mrCancel)
            return stay();
        if (answer == mrNo) {
            stay();
            BookmarkBtnClick();
            return false;
        }
    }
    if (TextEdt->Enabled() && TextEdt->Text().empty())
        TextEdt->SetText(url[0] == u'#' ? url.substr(1) : url);
    const size_t hash = url.find(u'#');
    Address = hash == std::u16string::npos ? url : url.substr(0, hash);
    Bookmark = hash == std::u16string::npos ? std::u16string() : url.substr(hash + 1);
    if (HashLooksLikeFileName(url)) {
        const std::string question =
            "This hyperlink targets what looks like a filename. The target name contains the character \"#\" which is "
            "reserved by hyperlinks to flag bookmarks. Accordingly, any string of text following this \"#\" will be "
            "treated by Scrivora as a bookmark within a document.\r\rIs it your intention to create a hyperlink to a "
            "bookmark named \"%s\" within a document called \"%s\"?";
        if (AskMessageBox(Format(question, {Bookmark, Address}), mkConfirmation, mbYes | mbNo) != mrYes)
            return stay();
    }
    if (!IsUrlLike(Address)) {
        const std::u16string hex = FindHexEscapeFromEnd(Address);
        if (!hex.empty() &&
            AskMessageBox(Format("This hyperlink targets what looks like a filename containing characters "
                                        "encoded in a hexadecimal format (\"%s\"). Hyperlinks to such files might "
                                        "not work correctly.\r\rAre you sure that you want to create this hyperlink?",
                                        {hex}),
                          mkConfirmation, mbYes | mbNo) != mrYes)
            return stay();
    }
    Code = BuildHyperlinkInstruction(Address, Bookmark, TipEdt->Text());
    return true;
}

void THyperlinkForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && !Validate())
        ModalResult = mrNone;
}

void THyperlinkForm::Apply()
{
    if (FRemoved || Code.empty())
        return;
    if (FField) {
        EditFieldInstruction(FDoc, FField, Code, onFormatHyperlinks);
        if (!TextEdt->Enabled())
            return;
        // The new text replaces what the link shows; the field stays around it.
        const TDocRange shown = GetFieldRange(FDoc, *FField);
        if (GetRangeText(&FDoc, shown, ptKeepNbsp) == TextEdt->Text())
            return;
        TMemory text;
        text.AddWideText(TextEdt->Text());
        FDoc.PushFlagOn(dfKeepFormatMode);
        FDoc.PushFlagOn(dfFieldSurvivesEdit);
        FDoc.PushFlagOn(dfKeepHyperlinkOnReplace);
        RunChainedOperation(&FDoc, onFormatHyperlinks,
                            TOpReplaceRangeWithText{.Start = shown.Start, .End = shown.End, .Text = &text});
        FDoc.PopFlags(3);
        return;
    }
    const std::u16string shown = TextEdt->Text();
    const bool withText = TextEdt->Enabled() && SelectionOf(FDoc).Count() <= 1;
    InsertHyperlink(FDoc, Code, withText ? &shown : nullptr);
}

void THyperlinkForm::Cancelled()
{
    if (FHadSelection || !HasSelection(FDoc))
        return;
    TDocRange r = SelectionOf(FDoc).GetRange(0);
    if (CompareDocPos(r.Start, r.End) > 0)
        std::swap(r.Start, r.End);
    CancelSelection(FDoc, 0);
    MoveCaretTo(FDoc, r.End, 0);
}

bool ShowHyperlinkDialog(TDoc& doc, int32_t command)
{
    std::unique_ptr<THyperlinkForm> f(new THyperlinkForm(nullptr, doc, command));
    if (ShowDialog(*f) != mrOk) {
        f->Cancelled();
        return false;
    }
    f->Apply();
    return true;
}
