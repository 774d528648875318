#include "services/find_clip/ClipServices.h"
#include "services/find_clip/ClippyBank.h"

#include <cstdio>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "platform/vcl/ModalResult.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "platform/Clipboard.h"
#include "platform/Unicode.h"
#include "services/find_clip/ClipLibrary.h"
#include "services/find_clip/Clipboard.h"


namespace {

constexpr char16_t BankTemplate[] = u"Darido Zoda.rtf";
constexpr char16_t BankTitle[] = u"Darido Zoda";
enum : int32_t { sndAppendToBank = 2380, sndCutToBank = 2385, sndEmptyBank = 2400, sndPasteFromBank = 2420 };

TDoc* NewBankDoc()
{
    TDoc* doc = ClipServices.NewBankDocument();
    return doc ? doc : NewDocWithoutForm();
}

TDocRange MainTextRange(TDoc& doc)
{
    TDocRange r{};
    r.Start.Par = doc.StoryFirstParagraph(stMain);
    r.End.Par = doc.StoryLastParagraph(stMain);
    r.End.Offset = std::max(doc.GetParLength(r.End.Par) - 1, 0);
    return r;
}

// The template's main text, read from memory so the template file is never held.
void LoadFromTemplate(TDoc& doc)
{
    if (TDoc* tmpl = ClipServices.OpenTemplate(BankTemplate)) {
        TMemory rtf;
        if (SaveRangeAsRtf(*tmpl, MainTextRange(*tmpl), rtf)) {
            TDocOpeningOptions open;
            InitOpeningOptions(open, rtf.Data(), rtf.Length());
            doc.Open(open);
        }
        ClipServices.FreeTemplate(tmpl);
    }
    // As a new document from a template: the view starts afresh.
    doc.InitNewDocument();
    doc.SetFlag(dfNewNeverSaved, false);
}

// A bank file that does not open would be overwritten by the next save: it
// goes aside under a free name first, and the user hears of it.
void SetUnreadableBankAside(const std::u16string& path)
{
    const std::u16string stem = path.substr(0, path.size() - 4);
    std::u16string aside;
    for (int n = 1; n < 1000; ++n) {
        aside = stem + u" (unreadable " + zrv::platform::Utf8ToUtf16(std::to_string(n)) + u").rtf";
        if (!FileExists(aside))
            break;
    }
    const std::string from = zrv::platform::Utf16ToUtf8(path), to = zrv::platform::Utf16ToUtf8(aside);
    if (std::rename(from.c_str(), to.c_str()) == 0)
        AskMessageBox("The Darido Zoda file \"" + from + "\" could not be read. It was renamed to \"" + to +
                          "\", and the Darido Zoda starts empty.",
                      mkWarning, mbOK);
    else
        AskMessageBox("The Darido Zoda file \"" + from +
                          "\" could not be read, and it could not be renamed. The Darido Zoda will not be saved "
                          "over it.",
                      mkWarning, mbOK);
}

void MarkAsBank(TDoc& doc)
{
    doc.IsDaridoZoda = true;
    doc.FileName = BankTitle;
    doc.FileFormat = dfmtRtf;
    doc.SaveFormat = dfmtRtf;
}

void PutCaretAtEnd(TDoc& doc)
{
    const int32_t last = doc.StoryLastParagraph(stMain);
    const int32_t end = std::max(doc.GetParLength(last) - 1, 0);
    SetSelection(doc, last, end, 0, end, last);
    MoveCaretTo(doc, TDocPos{last, end, 0, 0}, 0);
}

void TypeParagraphEnd(TDoc& doc)
{
    TMemory mark;
    mark.AddWord(u'\r');
    PerformOperation(&doc, TOpTypeText{.Text = &mark, .Flags = 0});
}

} // namespace

std::u16string GetClippyBankPath()
{
    return GetProgramFolder(pfUserFolder) + BankTemplate;
}

TClippyBank::TClippyBank(TDoc* source) : FSource(source)
{
    if (source) {
        FDoc = BuildSelectionScratch(*source, SelectionOf(*source), FRtf);
        return;
    }
    FDoc = NewBankDoc();
    LoadFromTemplate(*FDoc);
    MarkAsBank(*FDoc);
    const std::u16string path = GetClippyBankPath();
    if (!FileExists(path))
        return;
    TDoc* loaded = NewBankDoc();
    const bool ok = ReadDocQuietly(*loaded, path);
    if (!ok) {
        delete loaded;
        SetUnreadableBankAside(path);
        FUnsaveable = FileExists(path);
        return;
    }
    delete FDoc;
    FDoc = loaded;
    MarkAsBank(*FDoc);
    FDoc->SetModified(false);
}

TClippyBank::~TClippyBank()
{
    delete FDoc;
}

TDoc* TClippyBank::ReleaseDoc()
{
    TDoc* doc = FDoc;
    FDoc = nullptr;
    return doc;
}

bool TClippyBank::IsEmpty() const
{
    TDoc& d = *FDoc;
    const int32_t first = d.StoryFirstParagraph(stMain);
    return d.StoryLastParagraph(stMain) == first && d.GetParLength(first) <= 1;
}

bool TClippyBank::HasContent() const
{
    if (!IsEmpty())
        return true;
    const TList* anchored = FDoc->SelectionLists[slAnchoredShapes];
    return FDoc->Shapes->Count() > 0 || (anchored && anchored->Count() > 0);
}

void TClippyBank::AddSelection(TDoc& source)
{
    TMemory rtf;
    if (!WriteSelectionRtf(source, SelectionOf(source), rtf))
        return;
    TPasteData data;
    data.Source = psStream;
    data.Flags = pfNoSmartSpacing;
    data.PasteCommand = pcPaste;
    data.Data = &rtf;
    RunPaste(*FDoc, data);
    ClipServices.Refresh(*FDoc);
}

void TClippyBank::PasteInto(TDoc& target)
{
    TMemory rtf;
    if (!SaveRangeAsRtf(*FDoc, MainTextRange(*FDoc), rtf) || rtf.Length() == 0)
        return;
    TPasteData data;
    data.Source = psStream;
    data.PasteCommand = pcPaste;
    data.Data = &rtf;
    RunPaste(target, data);
}

void TClippyBank::Clear()
{
    if (!HasContent())
        return;
    TDoc& d = *FDoc;
    const TDocRange all = MainTextRange(d);
    PerformOperation(&d, TOpDeleteFragments{.Fragment = nullptr, .Start = all.Start, .End = all.End, .Flags = 0});
    ClipServices.Refresh(d);
}

void FreeClippyBank(TClippyBank* bank)
{
    delete bank;
}

void SaveClippyBank(TClippyBank* bank)
{
    if (!bank || !bank->Doc() || !bank->Doc()->Modified || bank->Unsaveable())
        return;
    try {
        bank->Doc()->Save();
    } catch (...) {
    }
}

// ---- commands ------------------------------------------------------------------------------

TClippyBank* TClipboardManager::GetClippyBank()
{
    if (!FBank)
        FBank = new TClippyBank(nullptr);
    return FBank;
}

namespace {

TClippyBank* Bank()
{
    CreateClipboardManager();
    return GetClipboardManager()->GetClippyBank();
}

} // namespace

void AppendToClippyBank(TDoc& source)
{
    TClippyBank* bank = Bank();
    TDoc& b = *bank->Doc();
    PutCaretAtEnd(b);
    const uint32_t before = GetLastOperationId(&b);
    bool added = false;
    if (b.GetParLength(b.StoryLastParagraph(stMain)) > 1) {
        TypeParagraphEnd(b);
        added = GetLastOperationId(&b) != before;
    }
    const uint32_t middle = GetLastOperationId(&b);
    bank->AddSelection(source);
    if (added && GetLastOperationId(&b) != middle)
        ChainLastOperation(&b);
    PlayEventSound(sndAppendToBank);
}

void EmptyClippyBank()
{
    TClipboardManager* m = GetClipboardManager();
    if (!m || !m->HasClippyBank())
        return;
    m->GetClippyBank()->Clear();
    PlayEventSound(sndEmptyBank);
}

void PasteFromClippyBank(TDoc& target)
{
    if (&target == Bank()->Doc())
        return;
    Bank()->PasteInto(target);
    PlayEventSound(sndPasteFromBank);
}

void ToggleClippyBankCollecting()
{
    CreateClipboardManager();
    TClipboardManager* m = GetClipboardManager();
    m->Collecting = !m->Collecting;
    ClipServices.CollectingChanged();
}

bool ClippyBankHasContent()
{
    TClipboardManager* m = GetClipboardManager();
    return m && m->HasClippyBank() && m->GetClippyBank()->HasContent();
}

void CutToClippyBank(TDoc& source)
{
    AppendToClippyBank(source);
    DeleteSelectionAsCut(source);
    if (!HasSelection(source))
        PlayEventSound(sndCutToBank);
}

void CollectIntoClippyBank()
{
    TClipboardManager* m = GetClipboardManager();
    if (!m || !m->Collecting)
        return;
    TClippyBank* bank = m->GetClippyBank();
    TDoc& b = *bank->Doc();
    // What the bank itself put on the clipboard is not collected again.
    if (ClipServices.ActiveDoc() == &b && ClipboardOwnedByThisProgram())
        return;
    const int32_t last = b.StoryLastParagraph(stMain);
    const TDocPos caret = b.Caret;
    const bool atEnd = caret.Par == last && caret.Offset >= b.GetParLength(last) - 1;
    if (!atEnd && !HasSelection(b)) {
        const int answer = AskOptionalMessage(OptionalMessages[omCollectIntoBank].Text, mkConfirmation,
                                              omCollectIntoBank);
        if (answer == mrCancel)
            return;
        if (answer == mrYes)
            PutCaretAtEnd(b);
    }
    const uint32_t before = GetLastOperationId(&b);
    if (!bank->IsEmpty() && !HasSelection(b))
        TypeParagraphEnd(b);
    const uint32_t middle = GetLastOperationId(&b);
    PasteFromClipboard(b, m->CollectPlainText ? pcPasteAsEnvironment : pcPaste);
    if (middle != before && GetLastOperationId(&b) != middle)
        ChainLastOperation(&b);
    ClipServices.Refresh(b);
    PlayEventSound(sndAppendToBank);
}
