// DOC reader entry: streams, the FIB fields the reader uses, the refusal of
// encrypted files, document properties and the order of the reading steps.
#include "formats/native/WinWordReader.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "formats/native/CodePageTables.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "formats/native/WinWordReaderState.h"
#include "platform/CompoundFile.h"
#include "platform/Unicode.h"

using zrv::platform::CompoundFile;

// Leaves the whole read by exception, so callers of the checking helpers go on only with data that
// was really there.
void WwFail(const char* what) { throw EDocReadError(what); }

TWwReader::~TWwReader()
{
    // Paragraphs still waiting here never reached the document, so the reader has to delete them.
    // The same goes for the boxes: their objects are freed before the list itself, and empty slots
    // are skipped.
    for (TPar* p : PendingShapeText) delete p;
    for (auto& boxes : TextBoxes)
        for (TList* box : boxes)
            if (box) {
                box->FreeObjects();
                box->Release();
            }
}

TWwBytes TWwReader::Block(const TWwBytes& s, int64_t fc, int64_t lcb) const
{
    if (lcb <= 0) return {s.P, 0};
    // Compares lcb with the bytes left after fc instead of adding the two. In a stream of 1000
    // bytes, fc 900 with lcb 200 fails, as only 100 remain. The result is a view into the stream,
    // valid only while its buffer lives.
    if (fc < 0 || fc > s.N || lcb > s.N - fc) WwFail("structure outside its stream");
    return {s.P + fc, int32_t(lcb)};
}

void TWwReader::ReadTableBlock(std::vector<uint8_t>& out, int64_t fc, int64_t lcb) const
{
    TWwBytes b = Block(Table, fc, lcb);
    out.assign(b.P, b.P + b.N);
}

namespace {

bool LoadStream(const CompoundFile& cf, int entry, std::vector<uint8_t>& out)
{
    // The size stated in the directory is checked before reading, so an oversized stream is
    // refused without being loaded.
    if (entry < 0 || cf.Entries()[size_t(entry)].Size > uint64_t(WwMaxStream)) return false;
    return cf.ReadStream(entry, out);
}

std::u16string Ansi(const uint8_t* p, int32_t n)
{
    const auto& table = CodePageByteTable(1252);
    std::u16string s;
    for (int32_t i = 0; i < n; ++i) s.push_back(table[p[i]]);
    return s;
}

void ReadDop(TWwReader& r)
{
    const int32_t fc = r.FibFc(0x150, 0x192), lcb = r.FibLcb(0x150, 0x192);
    if (lcb <= 0) return;
    // The record may be shorter than 500 bytes. Zeroing the buffer first makes the missing fields
    // read as 0, so the fixed offsets below need no length checks.
    std::memset(r.Dop, 0, sizeof r.Dop);
    TWwBytes b = r.Block(r.Table, fc, std::min<int32_t>(lcb, 500));
    std::memcpy(r.Dop, b.P, size_t(b.N));
    const TWwBytes d{r.Dop, 500};
    TDoc& doc = *r.L.Doc;
    TDocProps& p = DocPropsOf(doc);
    EnsureDefaultSection(doc);
    TSection& first = *doc.Sections.At(0);
    first.PageSetup.OddEvenPages = d.U8(0) & 1;
    first.PageSetup.MirrorMargins = (d.U8(6) >> 5) & 1;
    p.HyphenateCaps = (d.U8(5) >> 3) & 1;
    doc.AutoHyphenate = (d.U8(5) >> 4) & 1;
    // A tab width of 0 leaves the document's default as it is; the language below is handled
    // alike.
    if (d.U16(10) != 0) doc.SetDefaultTab(d.U16(10));
    doc.HyphenationZone = d.U16(14);
    p.ConsecutiveHyphens = d.U16(16);
    if (d.U16(18) != 0) p.DefaultLanguage = d.U16(18);
    doc.CreationTime = DttmToDateTime(d.U32(20));
    doc.RevisionTime = DttmToDateTime(d.U32(24));
    p.PrintTime = DttmToDateTime(d.U32(28));
    p.Words = d.I32(38);
    p.Chars = d.I32(42);
    p.Pages = d.U16(46);
    const uint16_t zoomWord = d.U16(82);
    // Nine bits from bit 3 hold the percentage: 0x0320 gives 100. Values outside 10 to 500,
    // including the 0 of a short record, become 100.
    int32_t zoom = (zoomWord >> 3) & 0x1FF;
    doc.Zoom = zoom < 10 || zoom > 500 ? 100 : zoom;
    static const int ZoomModes[4] = {0, 3, 1, 2};
    p.ZoomMode = ZoomModes[(zoomWord >> 12) & 3];
    if (r.Is97) p.CharsWithSpaces = d.I32(426);
    // Note settings of the first section: the defaults of every later one.
    const uint16_t ftn = d.U16(2), edn = d.U16(52), epc = d.U16(54);
    first.Footnotes.Position = (d.U8(0) >> 5) & 3;
    first.Footnotes.Restart = uint8_t(ftn & 3);
    // The low two bits hold the restart rule and the rest the first number: 13 means rule 1,
    // starting at 3. A stored 0 is raised to 1.
    first.Footnotes.StartNumber = std::clamp<int32_t>(ftn >> 2, 1, 16383);
    first.Footnotes.NumberFormat = r.Is97 ? d.I16(492) : (epc >> 2) & 0xF;
    first.Endnotes.Position = epc & 3;
    first.Endnotes.Restart = uint8_t(edn & 3);
    first.Endnotes.StartNumber = std::clamp<int32_t>(edn >> 2, 1, 16383);
    first.Endnotes.NumberFormat = r.Is97 ? d.I16(494) : (epc >> 6) & 0xF;
}

// An empty value never erases text that an earlier source supplied.
void SetText(std::u16string& target, const std::u16string& value)
{
    if (!value.empty()) target = value;
}

void ReadDocProperties(TWwReader& r)
{
    TDoc& doc = *r.L.Doc;
    TDocProps& p = DocPropsOf(doc);
    const int32_t fc = r.FibFc(0x158, 0x19A), lcb = r.FibLcb(0x158, 0x19A);
    if (lcb > 0) {
        std::vector<uint8_t> buf;
        r.ReadTableBlock(buf, fc, lcb);
        const TWwBytes t{buf.data(), int32_t(buf.size())};
        const TWwSttb h = SttbHeader(t, r.Is97);
        const bool wide = h.Wide;
        int32_t at = h.At;
        const int32_t cbExtra = h.CbExtra;
        // Strings are known only by their position, so unwanted ones must still be stepped over.
        // The cap of 64 bounds the walk whatever the table says.
        for (int index = 0; at < t.N && index < 64; ++index) {
            std::u16string s;
            if (wide) {
                s = SttbWideString(t, at);
            } else {
                // The length byte is cut to what is left of the table: a length of 5 at offset 10
                // of 14 bytes reads 3 characters and ends the loop.
                const int32_t n = std::min(int32_t(t.U8(at)), t.N - at - 1);
                s = Ansi(t.P + at + 1, std::max(0, n));
                at += 1 + std::max(0, n);
            }
            at += cbExtra;
            switch (index) {
            case 2: SetText(p.Title, s); break;
            case 3: SetText(p.Subject, s); break;
            case 4: SetText(p.Keywords, s); break;
            case 5: SetText(p.Comments, s); break;
            case 6: SetText(p.Author, s); SetText(doc.Author, s); break;
            case 7: SetText(p.Operator, s); SetText(doc.LastAuthor, s); break;
            default: break;
            }
        }
    }
    // For Word 97 files the property sets come second, so their non-empty values replace those
    // from the string table and the counts from ReadDop.
    if (!r.Is97 || !r.L.RootStorage) return;
    const CompoundFile& cf = *r.L.RootStorage;
    // The second name is split in two because D is a hex digit: written in one piece, the escape
    // would swallow it and yield another character.
    for (const char16_t* name : {u"\x0005SummaryInformation", u"\x0005" u"DocumentSummaryInformation"}) {
        const int entry = cf.FindChild(0, name);
        std::vector<uint8_t> bytes;
        if (entry < 0 || !LoadStream(cf, entry, bytes)) continue;
        std::vector<zrv::platform::OlePropertySection> sections;
        if (!zrv::platform::ReadPropertySet(bytes.data(), bytes.size(), sections) || sections.empty()) continue;
        const auto& sec = sections[0];
        const int32_t cp = sec.CodePage;
        // A set in any other code page is skipped whole, numbers included, and the earlier values
        // stand.
        if (!((cp >= 1250 && cp <= 1257) || cp == 65001)) continue;
        // The format identifier inside the set decides how its numbers are read, not the stream
        // name, since the same id means different things in the two sets.
        const bool summary = std::memcmp(sec.Fmtid, zrv::platform::FMTID_SummaryInformation, 16) == 0;
        auto text = [&](uint32_t id, std::u16string& target) {
            const auto* v = sec.Get(id);
            if (v && v->Type == zrv::platform::VT_LPSTR) SetText(target, v->Text);
        };
        auto number = [&](uint32_t id, int32_t& target) {
            const auto* v = sec.Get(id);
            if (v && v->Type == zrv::platform::VT_I4) target = int32_t(v->Int);
        };
        if (summary) {
            text(2, p.Title);
            text(3, p.Subject);
            text(4, p.Author);
            text(5, p.Keywords);
            text(6, p.Comments);
            text(8, p.Operator);
            // The text calls above fill only the properties; the document keeps its own copies of
            // author and last author, which are brought into line here.
            if (!p.Author.empty()) doc.Author = p.Author;
            if (!p.Operator.empty()) doc.LastAuthor = p.Operator;
            // The revision is stored as text. Only a string made wholly of digits counts, capped
            // at INT32_MAX; "7" gives 7, while "7a" or an empty string gives 1.
            if (const auto* v = sec.Get(9); v && v->Type == zrv::platform::VT_LPSTR) {
                int64_t n = 0;
                bool digits = !v->Text.empty();
                for (char16_t c : v->Text) {
                    if (c < u'0' || c > u'9') digits = false;
                    else n = std::min<int64_t>(n * 10 + (c - u'0'), INT32_MAX);
                }
                p.Version = digits ? int32_t(n) : 1;
            }
            number(14, p.Pages);
            number(15, p.Words);
            number(16, p.Chars);
        } else {
            text(2, p.Category);
            text(14, p.Manager);
            text(15, p.Company);
        }
    }
}

// The list is held by the loader, which outlives the reader, so the pointer is cleared after the
// delete.
void FreeCharStyles(TWwReader& r)
{
    if (r.L.Styles) {
        static_cast<TStyleList*>(r.L.Styles)->FreeStyles();
        delete r.L.Styles;
        r.L.Styles = nullptr;
    }
}

// Fills the reader in dependency order: the main stream and its header first, then the streams the
// header names, then the tables, and the stories last. False means the document could not be read;
// damaged structures leave by exception instead.
bool ReadDocument(TWwReader& r)
{
    TDocLoader& L = r.L;
    const CompoundFile& cf = *L.RootStorage;
    if (!LoadStream(cf, L.WordStream, r.WordStream)) return false;
    r.Word = {r.WordStream.data(), int32_t(r.WordStream.size())};
    r.Fib = {r.WordStream.data(), int32_t(std::min<size_t>(r.WordStream.size(), 1536))};
    r.Is97 = r.Fib.U16(0) == 0xA5EC;
    const uint16_t flags = r.Fib.U16(0x0A);
    r.Complex = (flags & 0x0004) != 0;
    // Tested before any other stream is opened. The user is told here, so SuppressOpenError is set
    // along with the failure.
    if (flags & 0x0100) {
        AskMessageBox(FormatMessage1("Document \"%s\" cannot be opened because Scrivora doesn't support MS Word "
                                     "encrypted documents.",
                                     L.Options.FileName),
                      mkInformation, mbOK);
        DocFileState(L.Doc).SuppressOpenError = true;
        return false;
    }
    // Word 97 keeps its tables in one of two streams, chosen by a header flag, and a missing one
    // is fatal. The Data stream is optional. Older files keep everything in the main stream, so
    // both views simply point there.
    if (r.Is97) {
        const int table = cf.FindChild(0, (flags & 0x0200) ? u"1Table" : u"0Table");
        if (!LoadStream(cf, table, r.TableStream)) return false;
        r.Table = {r.TableStream.data(), int32_t(r.TableStream.size())};
        const int data = cf.FindChild(0, u"Data");
        if (data >= 0 && LoadStream(cf, data, r.DataStream)) r.Data = {r.DataStream.data(), int32_t(r.DataStream.size())};
    } else {
        r.Table = r.Word;
        r.Data = r.Word;
    }
    r.Lid = r.Fib.U16(0x06);
    // Each pair of offsets names the same story in the two header layouts. Both lists pass over
    // one field between the third and fourth entries.
    static const int Ccp6[7] = {0x34, 0x38, 0x3C, 0x44, 0x48, 0x4C, 0x50};
    static const int Ccp97[7] = {0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64, 0x68};
    // No story is longer than a stream can hold, so that CPs and their sums stay in range.
    for (int s = 0; s < 7; ++s) r.Ccp[s] = std::clamp(r.Fib.I32(r.Is97 ? Ccp97[s] : Ccp6[s]), 0, 0x0FFFFFFF);
    ReadDop(r);
    // A preview or property query needs no text, so it stops here with the settings and properties
    // alone.
    if (DocFileState(L.Doc).PreviewPanel || DocFileState(L.Doc).PropertiesOnly) {
        ReadDocProperties(r);
        return true;
    }
    ReadDocBookmarks(r);
    // Slots 0 and 1 are placeholders; the loop starts at 2 so that its index matches r.Plc. A
    // table of length 0 leaves its slot empty.
    static const int Plc6[9] = {0, 0, 0x68, 0x70, 0x1D2, 0x1DA, 0xB0, 0x222, 0x232};
    static const int Plc97[9] = {0, 0, 0xAA, 0xB2, 0x20A, 0x212, 0xF2, 0x25A, 0x26A};
    for (int i = 2; i < 9; ++i) {
        const int32_t fc = r.FibFc(Plc6[i], Plc97[i]), lcb = r.FibLcb(Plc6[i], Plc97[i]);
        if (lcb > 0) r.ReadTableBlock(r.Plc[i], fc, lcb);
    }
    if (r.Is97) {
        if (r.Fib.I32(0x1DE) > 0) r.ReadTableBlock(r.SpaMom, r.Fib.I32(0x1DA), r.Fib.I32(0x1DE));
        if (r.Fib.I32(0x1E6) > 0) r.ReadTableBlock(r.SpaHdr, r.Fib.I32(0x1E2), r.Fib.I32(0x1E6));
        if (r.Fib.I32(0x22E) > 0) r.ReadTableBlock(r.Dgg, r.Fib.I32(0x22A), r.Fib.I32(0x22E));
    }
    ReadDocFontTable(r);
    if (r.Is97) ReadDocLists(r);
    ReadDocProperties(r);
    ReadStyleSheet(r);
    // Set before the call because ReadBinTable receives only the bins and has to learn the kind
    // from them.
    r.PapxBins.Papx = true;
    ReadBinTable(r, r.FibFc(0xC0, 0x102), r.FibLcb(0xC0, 0x102), r.PapxBins);
    ReadBinTable(r, r.FibFc(0xB8, 0xFA), r.FibLcb(0xB8, 0xFA), r.ChpxBins);
    if (ShowFileProgress) {
        // The range becomes the characters of the stories read.
        const std::u16string& name = L.Options.FileName;
        const std::string shown = DocIOHooks.ShortenPathForStatus(name);
        BeginFileProgress(int64_t(r.Ccp[0]) + r.Ccp[1] + r.Ccp[2] + r.Ccp[4],
                                 "Loading document \"" + shown + "\" ...");
    }
    ReadStories(r);
    // Must follow ReadStories: only then are all sections, with their page sizes and margins, in
    // place to give the waiting boxes their widths.
    ApplyPendingTextBoxes(*r.L.Doc, r.PendingTextBoxes);
    return true;
}

}

// Needs an open root storage and a known main stream; otherwise it returns false and changes
// nothing. The storage is released at the end on success and failure alike, so a loader can be
// read only once.
bool ReadDoc(TDocLoader& loader)
{
    if (!loader.RootStorage || loader.WordStream < 0) return false;
    bool ok = false;
    {
        TWwReader r(loader);
        try {
            ok = ReadDocument(r);
        } catch (const std::exception&) {
            ok = false;
        }
        // Stands after the catch so that the styles are also freed when reading broke off. Markers
        // are closed below for the same reason, as a failed read may leave some open.
        FreeCharStyles(r);
    }
    CloseOpenMarkers(loader);
    loader.RootStorage.reset();
    loader.WordStream = -1;
    return ok;
}

// The general loading code reaches this reader only through the hook, so this must run before a
// DOC file is opened that way.
void RegisterDocReader() { DocIOHooks.ReadDoc = ReadDoc; }
