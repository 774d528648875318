#include "services/find_clip/Clipboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Formats.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/Selection.h"
#include "document/TableSelection.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "formats/markup/SaveAsWeb.h"
#include "formats/native/DocIO.h"
#include "formats/native/PlainText.h"
#include "document/Fields.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/EntryPoints.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/Clipboard.h"
#include "platform/DropTarget.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "services/find_clip/ClippyBank.h"


namespace {

TClipboardManager* g_clipboardManager = nullptr;

int32_t ClipFormatsOff()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e ? e->ClipFmts : 0;
}

// The range a copy writes ends before the final paragraph mark; a last
// paragraph that holds only its mark is left out when the range has more.
// A selected mark of any other paragraph is copied: it is what makes a
// pasted whole paragraph a paragraph of its own.
TDocRange CopiedRange(TDoc& doc, TDocRange r)
{
    if (r.End.Par > r.Start.Par && r.End.Offset == 0)
        SetDocPos(r.End.Par - 1, doc.GetParLength(r.End.Par - 1), r.End);
    else if (r.End.Offset > 0 && r.End.Offset == doc.GetParLength(r.End.Par) &&
             doc.Par(r.End.Par)->LastChar() == chParMark && CompareDocPos(r.Start, r.End) < 0 &&
             r.End.Par >= doc.StoryLastParagraph(doc.StoryOfParagraph(r.End.Par)))
        --r.End.Offset;
    return r;
}

// The page goes into memory; its pictures into the clipboard work folder,
// made anew for each copy, where the page's addresses point.
bool SaveAsWeb(TDoc& doc, const TDocRange& range, TMemory& out)
{
    zrv::platform::RemoveTempEntry("ScrClip");
    const std::string folder = ClipboardWorkFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return false;
    return WriteClipboardHtml(doc, range, zrv::platform::Utf8ToUtf16(folder), out);
}

// The two bytes of the program's descriptor for the document's selection.
void NativeFlagsOf(TDoc& doc, bool rtfCopied, uint8_t out[2])
{
    TCompoundFragment& sel = SelectionOf(doc);
    out[0] = out[1] = 0;
    if (sel.Block)
        out[0] |= nfBlock;
    if (rtfCopied && !sel.Block && sel.Count() > 0 && IsWholeCellsFragment(doc, sel)) {
        out[0] |= nfWholeCells;
        out[1] = GetTableSelectionKind(doc);
    }
    const bool shapes = doc.SelectionLists[slSelectedShapes] && doc.SelectionLists[slSelectedShapes]->Count() > 0;
    if (sel.Block || shapes || sel.Count() != 1 || !IsWholeWordRange(doc, sel.GetRange(0)))
        out[0] |= nfNotWholeWords;
}

// One line per hyperlink: its address, with "#" and the bookmark when it names one.
std::u16string HyperlinkAddressesText(const TList& links)
{
    std::u16string out;
    for (int i = 0; i < links.Count(); ++i) {
        std::u16string address, bookmark;
        ParseHyperlinkInstruction(links.Obj<TField>(i)->Text, address, bookmark, nullptr);
        if (i > 0)
            out += u"\r\n";
        out += address;
        if (!bookmark.empty())
            out += u"#" + bookmark;
    }
    return out;
}

} // namespace

// The shape a copy puts on the clipboard as a picture: the one object the
// range holds (not a horizontal rule), or with nothing selected the first
// selected shape.
TShape* CopiedShape(TDoc& doc, const TDocRange& range, bool selected)
{
    if (selected) {
        if (range.Start.Par != range.End.Par || range.End.Offset != range.Start.Offset + 1)
            return nullptr;
        TPar* par = doc.Par(range.Start.Par);
        for (const TContentItem& it : par->Items(ByteOfChar(*par, range.Start.Offset)))
            if (it.IsCode() && TPar::IsCharCode(it.Code())) {
                if (it.Code() != icObject || ShapeIsHorizontalRule(it.Arg()))
                    return nullptr;
                return ShapeOfHandle(it.Arg());
            } else if (!it.IsCode()) {
                return nullptr;
            }
        return nullptr;
    }
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0 ? ShapeOfHandle(int32_t(shapes->Int(0))) : nullptr;
}

// The shape's picture as PNG bytes.
bool ShapePng(const TShape& shape, std::vector<uint8_t>& png)
{
    if (!shape.Picture)
        return false;
    if (shape.Picture->Kind == gkPng) {
        png = shape.Picture->ReadSource();
        return !png.empty();
    }
    if (!shape.Picture->PngData.empty()) {
        png = shape.Picture->PngData;
        return true;
    }
    const std::vector<uint8_t> source = shape.Picture->ReadSource();
    return !source.empty() && ImageBytesToPng(source.data(), source.size(), png);
}

namespace {

// The id of the program's private clip-library format: one per process, so
// that a drag from another copy of the program is not taken for a clip.
UINT RegisterClipLibraryFormat()
{
    char name[32];
    std::snprintf(name, sizeof name, "SCRCLIPLIB%d", int(getpid()));
    return RegisterClipboardFormat(std::u16string(name, name + std::strlen(name)));
}

} // namespace

TClipboardManager::TClipboardManager()
    : CF_RTF(RegisterClipboardFormat(u"Rich Text Format")),
      CF_FILEGROUPDESCRIPTOR(RegisterClipboardFormat(u"FileGroupDescriptor")),
      CF_FILECONTENTS(RegisterClipboardFormat(u"FileContents")), CF_HTML(RegisterClipboardFormat(u"HTML Format")),
      CF_CLIPLIB(RegisterClipLibraryFormat()), CF_NATIVE(RegisterClipboardFormat(u"ZRV Data")),
      FallbackFormats{CF_UNICODETEXT, CF_RTF, CF_HTML, CF_ENHMETAFILE, CF_DIB, CF_HDROP}
{
}

TClipboardManager::~TClipboardManager()
{
    if (WatchViewer)
        RemoveClipboardViewer(WatchViewer);
    if (FOpened)
        Close();
    TrimHistory(-1);
    FreeClippyBank(FBank);
}

namespace {

// The dropped descriptor names one item, and that item is a link.
bool DropsOneLink(UINT descriptor)
{
    constexpr uint32_t FD_LINKUI = 0x8000;
    std::vector<uint8_t> d;
    if (!GetClipboardData(descriptor, d) || d.size() < 8)
        return false;
    uint32_t count, flags;
    std::memcpy(&count, d.data(), 4);
    std::memcpy(&flags, d.data() + 4, 4);
    return count == 1 && (flags & FD_LINKUI);
}

} // namespace

bool TClipboardManager::Open(uint32_t timeout)
{
    if (FOpened)
        return true;
    // A history item being pasted stands in for the clipboard.
    if (FPasting) {
        FAvailable = {FPasting->Format};
        FOpened = true;
        return true;
    }
    const DWORD first = GetTicks();
    while (!OpenClipboard()) {
        if (GetTicks() - first >= timeout)
            return false;
    }
    FAvailable = EnumClipboardFormats();
    // A dragged link counts only as one link, never as a group of files.
    if (ReadingDragAsClipboard())
        FAvailable.erase(std::remove_if(FAvailable.begin(), FAvailable.end(),
                                        [this](UINT f) { return f == CF_FILEGROUPDESCRIPTOR && !DropsOneLink(f); }),
                         FAvailable.end());
    FOpened = true;
    return true;
}

void TClipboardManager::Close()
{
    if (!FOpened)
        return;
    FOpened = false;
    if (!FPasting)
        CloseClipboard();
}

bool TClipboardManager::HasFormat(UINT format) const
{
    return std::find(FAvailable.begin(), FAvailable.end(), format) != FAvailable.end();
}

bool TClipboardManager::GetFormatData(UINT format, TMemory& out) const
{
    out.Clear();
    if (FPasting)
        return format == FPasting->Format && FPasting->LoadData(out);
    std::vector<uint8_t> bytes;
    if (!HasFormat(format) || !GetClipboardData(format, bytes))
        return false;
    out.SetData(bytes.data(), int32_t(bytes.size()));
    return true;
}

bool TClipboardManager::GetDataWithFallback(UINT& format, TMemory& out) const
{
    if (GetFormatData(format, out))
        return true;
    for (int i = 0; i < 5; ++i)
        if (GetFormatData(FallbackFormats[i], out)) {
            format = FallbackFormats[i];
            return true;
        }
    return false;
}

uint8_t TClipboardManager::GetPasteKind() const
{
    if (HasFormat(CF_RTF))
        return pkRtf;
    if (HasFormat(CF_HTML))
        return pkHtml;
    bool text = false;
    for (UINT f : FAvailable) {
        if (f == CF_BITMAP || f == CF_METAFILEPICT || f == CF_DIB || f == CF_ENHMETAFILE)
            return pkPicture;
        if (f == CF_HDROP)
            return pkFiles;
        if (f == CF_FILEGROUPDESCRIPTOR && ReadingDragAsClipboard())
            return pkText;
        if (f == CF_UNICODETEXT)
            text = true;
    }
    return text ? pkText : pkNothing;
}

UINT TClipboardManager::GetPasteFormat() const
{
    switch (GetPasteKind()) {
    case pkText: return GetTextFormat();
    case pkRtf: return CF_RTF;
    case pkHtml: return CF_HTML;
    case pkFiles: return CF_HDROP;
    default: break;
    }
    if (HasFormat(CF_BITMAP))
        return CF_BITMAP;
    // Outside a drop the system would convert to a metafile on request.
    if (HasFormat(CF_ENHMETAFILE) || !ReadingDragAsClipboard())
        return CF_ENHMETAFILE;
    return HasFormat(CF_DIB) ? CF_DIB : CF_METAFILEPICT;
}

UINT TClipboardManager::GetTextFormat() const
{
    const bool dropping = ReadingDragAsClipboard();
    TMemory probe;
    for (UINT f : FAvailable)
        if ((f == CF_UNICODETEXT && (dropping || GetFormatData(f, probe))) ||
            (f == CF_FILEGROUPDESCRIPTOR && dropping))
            return f;
    return UINT(-1);
}

int32_t TClipboardManager::GetLanguage() const
{
    TMemory m;
    if (!GetFormatData(CF_LOCALE, m) || m.Length() < 4)
        return 0;
    int32_t id;
    std::memcpy(&id, m.Data(), 4);
    return id <= 1023 ? id | 0x400 : id;
}

uint16_t TClipboardManager::GetNativeFlags() const
{
    TMemory m;
    if (!GetFormatData(CF_NATIVE, m) || m.Length() < 2)
        return 0;
    return uint16_t(m.Data()[0] | (m.Data()[1] << 8));
}

bool TClipboardManager::CaptureContent()
{
    UINT format = GetPasteFormat();
    if (format == CF_BITMAP)
        format = CF_DIB;
    else if (format == CF_METAFILEPICT)
        format = CF_ENHMETAFILE;
    TMemory data;
    if (format != CF_HDROP)
        GetDataWithFallback(format, data);
    if (format == CF_UNICODETEXT) {
        int32_t n = 0;
        while (n + 1 < data.Length() && (data.Data()[n] | data.Data()[n + 1]))
            n += 2;
        data.SetLength(n);
    } else if (format != CF_RTF && format != CF_HTML && format != CF_FILEGROUPDESCRIPTOR && format != CF_DIB &&
               format != CF_ENHMETAFILE) {
        data.Clear();
    }
    const bool same = format == LastFormat && format != CF_HDROP && data.Length() == LastBytes.Length() &&
                      (data.Length() == 0 || std::memcmp(data.Data(), LastBytes.Data(), size_t(data.Length())) == 0);
    LastFormat = format;
    LastBytes.SetData(data.Data(), data.Length());
    return !same;
}

void TClipboardManager::ReadSourceURL()
{
    FSourceURL.clear();
    TMemory m;
    if (!GetFormatData(CF_HTML, m))
        return;
    FHtmlText.assign(reinterpret_cast<const char*>(m.Data()), size_t(m.Length()));
    const size_t at = FHtmlText.find("SourceURL:");
    if (at == std::string::npos)
        return;
    std::string url;
    for (size_t i = at + 10; i < FHtmlText.size(); ++i) {
        const char c = FHtmlText[i];
        if (c != ' ' && !(UrlChars && UrlChars->Contains(char16_t(uint8_t(c)))))
            break;
        url.push_back(c);
    }
    const size_t b = url.find_first_not_of(' '), e = url.find_last_not_of(' ');
    FSourceURL = b == std::string::npos ? std::string() : url.substr(b, e - b + 1);
}

void TClipboardManager::CopySelection(TDoc& doc)
{
    if (!FOpened)
        return;
    EmptyClipboard();
    TCompoundFragment& sel = SelectionOf(doc);
    const int32_t off = ClipFormatsOff();
    const bool rich = !PlainContentCopy;
    const bool selected = sel.Count() > 0 && !IsCollapsedFragment(&sel);

    // A selection of several ranges is gathered into a scratch bank first.
    std::unique_ptr<TClippyBank> scratch;
    TDoc* source = &doc;
    TDocRange range{};
    if (selected && sel.Count() > 1) {
        scratch = std::make_unique<TClippyBank>(&doc);
        if (!scratch->Gathered())
            return;
        source = scratch->Doc();
        range.End.Par = source->StoryLastParagraph(stMain);
        range.End.Offset = std::max(source->GetParLength(range.End.Par) - 1, 0);
    } else if (selected) {
        range = CopiedRange(doc, sel.GetRange(0));
    }

    bool rtfPut = false;
    TShape* shape = CopiedShape(*source, range, selected);
    if (shape && !(off & cfOffBitmap)) {
        std::vector<uint8_t> png;
        if (ShapePng(*shape, png))
            SetClipboardData(RegisterClipboardFormat(u"PNG"), png.data(), png.size());
    }
    if (selected) {
        const bool wasRunning = ProgramState().ClipboardCopyRunning;
        ProgramState().ClipboardCopyRunning = true;
        if (rich && !(off & cfOffHtml)) {
            TMemory html;
            if (SaveAsWeb(*source, range, html)) {
                const std::string full = AddCfHtmlHeader(std::string(html.AnsiText()));
                SetClipboardData(CF_HTML, full.data(), full.size());
            }
        }
        if (rich && !(off & cfOffRtf)) {
            TMemory rtf;
            if (SaveRangeAsRtf(*source, range, rtf) && rtf.Length() > 0) {
                rtf.AddByte(0);
                rtfPut = SetClipboardData(CF_RTF, rtf.Data(), size_t(rtf.Length()));
            }
        }
        if (!shape && !(off & cfOffText)) {
            TMemory text;
            if (Hyperlinks && Hyperlinks->Count() > 0)
                text.SetWideText(HyperlinkAddressesText(*Hyperlinks));
            else
                SaveRangeAsText(*source, range, text);
            text.AddWord(0);
            SetClipboardData(CF_UNICODETEXT, text.Data(), size_t(text.Length()));
        }
        ProgramState().ClipboardCopyRunning = wasRunning;
    }
    uint8_t native[2];
    NativeFlagsOf(doc, rtfPut, native);
    SetClipboardData(CF_NATIVE, native, 2);
    const int32_t language = doc.CurCharFormat[cpLanguage];
    if (language != PropUndefined)
        SetClipboardData(CF_LOCALE, &language, 4);
}

void TClipboardManager::SetText(const std::u16string& text)
{
    if (text.empty())
        return;
    EmptyClipboard();
    TMemory m;
    m.SetWideText(text);
    m.AddWord(0);
    SetClipboardData(CF_UNICODETEXT, m.Data(), size_t(m.Length()));
}

void TClipboardManager::ExitCleanup()
{
    SaveClippyBank(FBank);
    bool emptied = false;
    if (ClipboardOwnedByThisProgram() && ClearOnExit && Open(10000)) {
        EmptyClipboard();
        Close();
        emptied = true;
    }
    std::error_code ec;
    const std::filesystem::path folder = ClipboardWorkFolder();
    if (std::filesystem::is_directory(folder, ec) && !std::filesystem::is_symlink(folder, ec) &&
        (emptied || std::filesystem::is_empty(folder, ec)))
        zrv::platform::RemoveTempEntry("ScrClip");
}

TClipboardManager* GetClipboardManager() { return g_clipboardManager; }

void CreateClipboardManager()
{
    if (!g_clipboardManager)
        g_clipboardManager = new TClipboardManager;
}

void FreeClipboardManager()
{
    delete g_clipboardManager;
    g_clipboardManager = nullptr;
}

std::string ClipboardWorkFolder() { return zrv::platform::PrivateTempFolder() + "ScrClip/"; }

std::string AddCfHtmlHeader(const std::string& html)
{
    static const char Format[] =
        "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\nStartFragment:%.10d\r\nEndFragment:%.10d\r\n";
    const int h = int(std::strlen(Format)) + 20;
    const int l = int(html.size());
    const size_t s = html.find("<!--StartFragment-->\r\n");
    const size_t e = html.find("<!--EndFragment-->\r\n");
    // Without the markers the whole text is the fragment.
    const int start = s == std::string::npos ? h : h + int(s) + 22;
    const int end = e == std::string::npos ? h + l : h + int(e) - 2;
    char header[160];
    std::snprintf(header, sizeof header, Format, h, h + l, start, end);
    return std::string(header) + html;
}

bool CopyToClipboard(TDoc& doc)
{
    TClipboardManager* m = GetClipboardManager();
    if (!m)
        return false;
    bool ok = false;
    try {
        if (m->Open(10000)) {
            m->CopySelection(doc);
            ok = true;
        }
    } catch (...) {
        ok = false;
    }
    m->Close();
    if (!ok)
        ShowError("Error copying data to the clipboard. This error might be caused by lack of system resources.");
    return ok;
}

bool CutToClipboard(TDoc& doc)
{
    if (!CopyToClipboard(doc))
        return false;
    DeleteSelectionAsCut(doc);
    return true;
}

void PasteFromClipboard(TDoc& doc, int32_t command, UINT format)
{
    TPasteData data;
    data.Source = psClipboard;
    data.PasteCommand = command;
    data.ClipFormat = format;
    RunPaste(doc, data);
}

bool ReadPasteState(bool& hasData, uint8_t& tableShape)
{
    hasData = false;
    tableShape = 255;
    TClipboardManager* m = GetClipboardManager();
    if (!m || !m->Open(0))
        return false;
    hasData = m->CanPaste();
    const uint16_t flags = m->GetNativeFlags();
    if (flags & nfWholeCells)
        tableShape = uint8_t(flags >> 8);
    m->Close();
    return true;
}

std::vector<UINT> PasteSpecialFormats(bool* canPaste)
{
    std::vector<UINT> out;
    if (canPaste)
        *canPaste = false;
    TClipboardManager* m = GetClipboardManager();
    if (!m)
        return out;
    // A busy clipboard: the list of the last successful opening stands.
    const bool opened = m->Open(10000);
    const std::vector<UINT>& listed = m->AvailableFormats();
    for (UINT f : m->FallbackFormats)
        if (opened ? m->HasFormat(f) : std::find(listed.begin(), listed.end(), f) != listed.end())
            out.push_back(f);
    if (canPaste)
        *canPaste = opened ? m->CanPaste() : !out.empty();
    if (opened)
        m->Close();
    return out;
}
