/*
 * Feeds document bytes to the format readers and gives them the shared steps that turn parsed
 * input into paragraphs, table rows, fields, bookmarks and styles. A loader keeps a sliding window
 * over the file: readers consume from Cur up to BufEnd, and a refill carries the unread tail to
 * the front before reading on. Content goes into CurPar as text words and inline codes, and
 * starting a paragraph moves CurPar forward. Fields and bookmarks that have begun but not ended
 * wait in OpenMarkers, which must exist before a field is begun. Style toggles can be resolved
 * once BasedOn holds list indexes, because inherited values are looked up through it.
 */
#include "formats/native/DocLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "foundation/NameTables.h"
#include "formats/markup/Zip.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "platform/CompoundFile.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"
#include "platform/FileIO.h"
#include "document/DocDeps.h"

TDocLoader::TDocLoader(TDoc* doc, TDocOpeningOptions& options) : Doc(doc), Options(options)
{
    // Each loader reads through its own buffer, so nested opens (a template
    // read while a document is read) never share one.
    FOwnBuffer.reset(new uint8_t[InputBufferSize]);
    InputBuffer = FOwnBuffer.get();
    std::memset(InputBuffer + InputBufferSize - 4, 0, 4);
    // Cur equal to BufEnd means an empty window, so the first refill carries no tail.
    Cur = BufEnd = InputBuffer;
    SetCharFormatDefault(DefaultCharFormat);
    SetParFormatDefault(DefaultParFormat);
}

TDocLoader::~TDocLoader()
{
    delete Styles;
    Styles = nullptr;
    ReleaseTemporaries();
}

// Can be called before destruction and again by the destructor: each resource is reset once
// released, so a second call finds nothing to do.
void TDocLoader::ReleaseTemporaries()
{
    RootStorage.reset();
    WordStream = -1;
    delete ZipReader;
    ZipReader = nullptr;
    if (!ZipFolder.empty()) {
        // RemoveTempEntry gets just the last path component. Trailing slashes go first, otherwise
        // the part after the last slash would be empty: "/tmp/a/b/" gives "b".
        std::string folder = zrv::platform::Utf16ToUtf8(ZipFolder);
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        zrv::platform::RemoveTempEntry(folder.substr(folder.rfind('/') + 1));
        ZipFolder.clear();
    }
    // CopyPath is deleted only when CopyMade says the loader has a copy there, so any other path
    // in it stays untouched.
    if (CopyMade) {
        ::unlink(zrv::platform::Utf16ToUtf8(CopyPath).c_str());
        CopyMade = false;
    }
}

// Hands the rest of the input to visit in blocks until it returns false. The result tells whether
// reading worked, not what the visitor found: stopping early still gives true, and false means
// that a read brought nothing before FileSize was reached. File bytes arrive as they are stored,
// since Decipher is not run here.
bool TDocLoader::ScanWholeInput(bool (*visit)(void*, const uint8_t*, size_t), void* context)
{
    if (Options.Source == 1 || Doc->FileHandle < 0) {
        if (BufEnd > Cur) return visit(context, Cur, size_t(BufEnd - Cur)), true;
        return true;
    }
    // From the current reading position to the end of the file, without moving the handle.
    size_t skip = size_t(Cur - InputBuffer);
    std::unique_ptr<uint8_t[]> block(new uint8_t[InputBlockSize]);
    // BufFilePos is the file offset of the first byte in the buffer, so the reading position is
    // that plus the bytes already consumed. With BufFilePos 990 and Cur 10 bytes in, the scan
    // starts at 1000.
    int64_t pos = BufFilePos + int64_t(skip);
    while (pos < FileSize) {
        const size_t n = PreadUpTo(Doc->FileHandle, block.get(), size_t(std::min<int64_t>(InputBlockSize, FileSize - pos)), uint64_t(pos));
        if (n == 0) return false;
        if (!visit(context, block.get(), n)) return true;
        pos += int64_t(n);
    }
    return true;
}

// Moves the unread bytes to the front of the buffer and reads on behind them. Any pointer into the
// buffer that a reader kept is stale afterwards; Cur is at the start again. Input without an open
// file handle must have AtEof set already, because otherwise the refill counts as a read error.
void FillInputBuffer(TDocLoader& loader)
{
    if (loader.AtEof) return;
    uint8_t* start = loader.InputBuffer;
    int64_t tail = loader.BufEnd - loader.Cur;
    if (tail < 0) tail = 0;
    if (tail > InputTailMax) tail = InputTailMax; // a reader never carries more
    // Advances to the file offset of the first carried byte. With 1000 bytes loaded from offset 0
    // and Cur at 990, the tail is 10 and BufFilePos becomes 990, while the file handle stands at
    // 1000.
    loader.BufFilePos += (loader.BufEnd - start) - tail;
    if (tail > 0) std::memmove(start, loader.BufEnd - tail, size_t(tail));
    int64_t remaining = loader.FileSize - loader.BufFilePos;
    // The remaining size includes the tail, which is already in memory. If all of it fits the
    // buffer, the rest of the file is read at once; otherwise one block is read.
    int64_t count = remaining > InputBufferSize - 3 ? InputBlockSize : remaining - tail;
    if (count < 0) count = 0;
    loader.Cur = start;
    bool ok = loader.Doc->FileHandle >= 0 && ReadUpTo(loader.Doc->FileHandle, start + tail, size_t(count)) == count;
    if (!ok) {
        // The window is cut back to the carried tail before the exception, so BufEnd never covers
        // bytes that were not read.
        loader.BufEnd = start + tail;
        AskMessageBox(FormatMessage1("Error reading file \"%s\".", loader.ReadPath), mkError, mbOK);
        throw EDocReadError("read error");
    }
    loader.BufEnd = start + tail + count;
    loader.AtEof = loader.BufFilePos + tail + count >= loader.FileSize;
    // Just the bytes behind the tail are passed on, since a tail deciphered by an earlier refill
    // would otherwise be processed twice. A refill made while FirstFill is set leaves its bytes as
    // read.
    if (loader.Options.Format == dfmtCod && !loader.FirstFill) {
        bool ok2;
        if (loader.BufFilePos != 0) {
            ok2 = DocIOHooks.Decipher(loader, start + tail, int32_t(count), false);
        } else {
            // At the start of the file the first 42 bytes stay as they are, or all of them if
            // fewer were read, and deciphering begins behind them.
            int64_t from = std::min<int64_t>(42, count);
            ok2 = DocIOHooks.Decipher(loader, start + from, int32_t(count - from), true);
        }
        if (!ok2) throw EDocReadError("cannot decipher");
    }
    if (ShowFileProgress) DocServices.Progress(loader.BufFilePos);
}

// Length of the leading run that can be taken as text without looking at single bytes. It ends at
// control bytes, backslash, braces and 160; other bytes above 127 belong to the run. For "abc\par"
// the result is 3.
int32_t CountPlainTextBytes(const uint8_t* bytes, int32_t count)
{
    int32_t n = 0;
    while (n < count) {
        uint8_t b = bytes[n];
        if (b < 32 || b == '\\' || b == '{' || b == '}' || b == 160) break;
        ++n;
    }
    return n;
}

void AppendChar(TDocLoader& loader, char16_t ch)
{
    TPar* par = loader.CurPar;
    if (ch <= 1) return; // would read as a code boundary
    par->Content.AddWord(ch);
    ++par->Length;
    par->ContentChanged();
}

void AppendSpecialChar(TDocLoader& loader, int32_t kind) { loader.CurPar->AppendCode(icSpecial, kind); }

// Looks through the unbroken run of inline codes at the front of the paragraph. Property and
// marker codes may precede the wanted start mark; text or any other code ends the search, because
// the marker would then no longer be at the start.
bool ParStartsWithMarker(TDocLoader& loader, int32_t marker)
{
    const TMemory& c = loader.CurPar->Content;
    const uint8_t* p = c.Data();
    int32_t n = c.Length();
    for (int32_t i = 0; i + InlineCodeSize <= n; i += InlineCodeSize) {
        if (!TPar::IsCodeAt(p + i)) return false;
        uint8_t code = TPar::CodeOf(p + i);
        if (code == icMarkStart && TPar::ArgOf(p + i) == marker) return true;
        if (!TPar::IsPropCode(code) && !TPar::IsMarkerCode(code)) return false;
    }
    return false;
}

// Searches from the newest open marker, so with equal names the one opened last is closed. A name
// that is not open changes nothing.
void EndOpenBookmark(TDocLoader& loader, std::u16string_view name, TPar* previous)
{
    for (int i = loader.OpenMarkers->Count() - 1; i >= 0; --i) {
        TField* f = loader.OpenMarkers->Obj<TField>(i);
        if (f->Kind != mkBookmark || f->Text != name) continue;
        TPar* target = loader.CurPar;
        // An end that falls into a still empty paragraph goes to the end of the previous one, so
        // the bookmark does not reach over the paragraph break. It stays here when the bookmark
        // also starts here, since its end would otherwise come before its start.
        if (target->Length == 0 && previous && !ParStartsWithMarker(loader, f->Handle)) target = previous;
        target->AppendCode(icMarkEnd, f->Handle);
        loader.OpenMarkers->Delete(i);
        return;
    }
}

// The new paragraph goes directly behind CurPar, also when CurPar is in the middle of the list; if
// CurPar is not in the list, it is appended. The index has to be taken before CurPar changes.
TPar* StartNewParagraph(TDocLoader& loader, const TParFormat& format)
{
    TPar* par = NewParagraph(loader.Doc);
    par->Format = format;
    TList* list = loader.Doc->Paragraphs;
    // Readers append: the current paragraph is nearly always the last one.
    int at = CurParIndex(loader);
    if (at < 0 || at == list->Count() - 1)
        list->Add(par);
    else
        list->Insert(at + 1, par);
    loader.CurPar = par;
    return par;
}

// Appends item to OverrideNumbers of the last list with this id. Gives false when the document has
// no lists or the id is unknown.
bool AddParToList(TDocLoader& loader, int32_t listId, int32_t item)
{
    TList* lists = loader.Doc->Lists;
    for (int i = lists ? lists->Count() - 1 : -1; i >= 0; --i) {
        auto* list = lists->Obj<TAutoList>(i);
        if (list->ListId != listId) continue;
        list->OverrideNumbers.push_back(item);
        return true;
    }
    return false;
}

// Clearing alone is not enough: fields where zero would read as a real value get their "unset" or
// automatic marks afterwards.
void InitCellRecord(TTableCell& cell)
{
    std::memset(&cell, 0, sizeof(cell));
    cell.RightEdge = EdgeUnset;
    cell.PaddingLeft = cell.PaddingTop = cell.PaddingRight = cell.PaddingBottom = PropUndefined;
    for (TBorder& b : cell.Borders) b.Color = ColorAuto;
    cell.Shading = ColorAuto;
    cell.PatternColor = PropUndefined;
    cell.ShadingPercent = 0xFFFF;   // -1 in the 16-bit half
    cell.WorkMark = 1;
}

bool TablesAsPlainContent(TDoc& doc)
{
    return doc.Flag(dfNoTables) || (DocPropsOf(doc).PasteTarget & ptNoTables);
}

// The row belongs to no document yet; AppendRowEnd puts it into Doc->Rows. All entries of Cells
// are initialised, not just those a reader will fill.
TTableRow* NewReaderRow()
{
    auto* row = new TTableRow;
    TableRowData& d = row->Data();
    std::memset(&d, 0, sizeof(TableRowData));
    for (TBorder& b : d.RowBorders) b.Color = ColorAuto;
    d.Shading = ColorAuto;
    d.PatternColor = PropUndefined;
    d.ShadingPercent = PropUndefined;
    for (TTableCell& c : d.Cells) InitCellRecord(c);
    return row;
}

// Turns a closing paragraph mark into a cell end in place, so the content keeps its size. Codes
// that are not characters are skipped from the end backwards. Text, or another character code,
// found before the mark gives false and leaves the paragraph unchanged.
bool ParMarkToCellEnd(TPar* par)
{
    uint8_t* d = par->Content.Data();
    int32_t end = par->Content.Length();
    while (end >= InlineCodeSize && TPar::CodeEndsAt(d, end) && TPar::IsCodeAt(d + end - InlineCodeSize)) {
        uint8_t* p = d + end - InlineCodeSize;
        const uint8_t code = TPar::CodeOf(p);
        if (TPar::IsCharCode(code)) {
            if (code != icSpecial || TPar::ArgOf(p) != scParMark) return false;
            // Byte 2 of an inline code holds its kind and the next four its argument; the old
            // argument named the paragraph mark and must not remain.
            p[2] = icCellEnd;
            std::memset(p + 3, 0, 4);
            par->ContentChanged();
            return true;
        }
        end -= InlineCodeSize;
    }
    return false;
}

// The current paragraph becomes the row's end and takes the default format. A fresh paragraph
// follows at once, so that later content does not land in the row end.
void AppendRowEnd(TDocLoader& loader, TTableRow* row)
{
    TPar* par = loader.CurPar;
    par->Format = loader.DefaultParFormat;
    par->AppendCode(icRowEnd, row->Handle);
    loader.Doc->Rows->Add(row);
    StartNewParagraph(loader, loader.DefaultParFormat);
}

// The range excludes end and is clamped to the list. HasTables is set even if the range turns out
// empty.
void MarkTableParagraphs(TDocLoader& loader, int32_t first, int32_t end)
{
    TListOf<TPar>& pars = loader.Doc->Paragraphs;
    end = std::min(end, pars->Count());
    for (int32_t p = std::max(0, first); p < end; ++p) SetParAttr(pars.At(p)->Format, ppInTable, 1);
    DocPropsOf(*loader.Doc).HasTables = 1;
}

int32_t CurParIndex(const TDocLoader& loader)
{
    TList* pars = loader.Doc->Paragraphs;
    int n = pars->Count();
    // The list holds untyped pointers, so the comparison goes through TObject to match the stored
    // address. Testing the last entry first avoids a search through the list for readers that
    // append.
    if (n > 0 && pars->Get(n - 1) == static_cast<void*>(static_cast<TObject*>(loader.CurPar))) return n - 1;
    return pars->IndexOf(loader.CurPar);
}

// Registers the field in the document and in OpenMarkers and writes its start code into CurPar;
// the end code must follow later, at the latest through CloseOpenMarkers. A null result means that
// nothing was added, so the caller has no field to close.
TField* CreateFieldFromCode(TDocLoader& loader, int type, std::u16string code, bool skipIndexFields)
{
    if ((type == ftXE || type == ftToc) && (skipIndexFields || DocFileState(loader.Doc).SkipIndexFields))
        return nullptr;
    std::string_view keyword = WordFieldTypeName(type);
    if (!keyword.empty() && keyword != "?") {
        size_t letters = 0;
        while (letters < code.size() && ((code[letters] >= u'A' && code[letters] <= u'Z') ||
                                         (code[letters] >= u'a' && code[letters] <= u'z')))
            ++letters;
        std::u16string canonical(keyword.begin(), keyword.end());
        // The leading letters give way to the standard keyword of the type, so a localised or
        // differently cased keyword is stored in one form. The rest of the code is kept.
        code.replace(0, letters, canonical);
    }
    TranslateFieldCode(code);
    TField* f = NewFieldOfType(type);
    f->Text = std::move(code);
    loader.Doc->Markers->Add(f);
    loader.OpenMarkers->Add(f);
    if (type == 95 && loader.DeferredMarkers) loader.DeferredMarkers->Add(f);
    // The start position is taken before the code is appended, so it denotes the place where the
    // mark goes.
    SetDocPos(CurParIndex(loader), loader.CurPar->Length, f->Range.Start);
    loader.CurPar->AppendCode(icMarkStart, f->Handle);
    loader.Doc->SetFlag(dfFieldIndexStale, true);
    return f;
}

// Cleans the instruction and works out its type when the caller passes 255. Control characters
// except tab are dropped and outer spaces trimmed, so " PAGE " becomes "PAGE". An empty
// instruction or an unknown keyword gives null.
TField* BeginField(TDocLoader& loader, std::u16string_view instruction, int type, bool skipIndexFields)
{
    std::u16string code;
    code.reserve(instruction.size());
    for (char16_t c : instruction)
        if (c >= 32 || c == u'\t') code.push_back(c);
    size_t a = code.find_first_not_of(u' ');
    if (a == std::u16string::npos) return nullptr;
    size_t b = code.find_last_not_of(u' ');
    code = code.substr(a, b - a + 1);
    if (type == 255) {
        size_t space = code.find(u' ');
        // Without a space the whole code is the keyword, because substr then runs to the end.
        type = FindWordFieldType(std::u16string_view(code).substr(0, space));
        if (type < 0 || type >= WordFieldTypeCount) return nullptr;
    }
    return CreateFieldFromCode(loader, type, std::move(code), skipIndexFields);
}

// Ends whatever is still open in the current paragraph. Going from newest to oldest keeps nested
// markers properly nested.
void CloseOpenMarkers(TDocLoader& loader)
{
    if (!loader.OpenMarkers) return;
    for (int i = loader.OpenMarkers->Count() - 1; i >= 0; --i)
        loader.CurPar->AppendCode(icMarkEnd, loader.OpenMarkers->Obj<TField>(i)->Handle);
    loader.OpenMarkers->Clear();
    loader.Doc->SetFlag(dfFieldIndexStale, true);
}

// The marker spans the whole paragraph: its start code is put before existing content and its end
// code behind it. As it is closed right here, it never enters OpenMarkers.
TField* AddDropCapMarker(TDocLoader& loader, TPar& par, uint8_t position, uint8_t lines, int16_t distance,
                         const TParFormat& format)
{
    auto* settings = new TDropCapSettings;
    settings->Position = position;
    settings->Lines = lines;
    settings->Distance = distance;
    const int32_t spacing = GetParAttr(format, ppLineSpacing);
    // A negative spacing without a line multiple is taken over with its sign; in other cases
    // LineHeight keeps its initial value.
    if (spacing != PropUndefined && spacing < 0 && GetParAttr(format, ppLineMultiple) == 0)
        settings->LineHeight = spacing;
    TField* f = NewFieldOfKind(mkDropCap);
    f->Object = settings;
    loader.Doc->Markers->Add(f);
    InsertFormatCode(par.Content, 0, icMarkStart, f->Handle);
    par.AppendCode(icMarkEnd, f->Handle);
    par.ContentChanged();
    loader.Doc->SetFlag(dfFieldIndexStale, true);
    return f;
}

// Character formats mark a toggle with 129, paragraph formats with 127. This converts the first
// mark to the second, which ResolveToggles looks for in paragraph properties.
int32_t MapToggleValue(int32_t value) { return value == 129 ? 127 : value; }

// Translates a style number from the file to a list index. With duplicate numbers the last style
// wins; an unknown number or a missing list gives 0.
int FindStyleById(const TObject* styleList, int32_t id)
{
    const auto* list = static_cast<const TStyleList*>(styleList);
    if (!list) return 0;
    for (int i = list->Count() - 1; i >= 0; --i)
        if (list->Style(i)->FileStyleNumber == id) return i;
    return 0;
}

// Run this once per load: NextStyle changes from a file number to an index, and a second pass
// would take that index for a file number.
void ResolveStyleIds(TDocLoader& loader)
{
    auto* list = loader.Doc->StyleList;
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
        TStyle* st = list->Style(i);
        st->NextStyle = FindStyleById(list, st->NextStyle);
        SetParAttr(st->ParFormat, ppStyle, i);
    }
}

namespace {

// Bounds the walk up the bases of a style when looking for an inherited value.
constexpr int MaxBaseSteps = 1024;
constexpr int ToggleCharProps[] = {cpBold, cpItalic, cpStrike, cpDoubleStrike, cpSmallCaps, cpAllCaps,
                                   cpShadow, cpOutline, cpEmboss, cpEngrave};
constexpr int ToggleParProps[] = {ppKeepNext, ppKeepTogether, ppPageBreakBefore, ppNoHyphen, ppContextualSpacing,
                                  ppNoLineNumbers};

// Replaces toggle marks in style i and its unresolved bases with final values. A toggle means the
// opposite of what is inherited, so bases must be finished first. If a base has bold 1, a style
// marked 129 gets (1 & 0x7F) ^ 1 = 0, and a style based on that one with 129 gets 1 again.
void ResolveToggles(TStyleList& list, int i, std::vector<uint8_t>& done, const TDocLoader& loader)
{
    // Iterative along the chain: bases first.
    std::vector<int> chain;
    // Cycles were cut before; the bound keeps a damaged chain from looping.
    for (int at = i; at >= 0 && at < list.Count() && !done[size_t(at)] && chain.size() <= size_t(list.Count());
         at = list.Style(at)->BasedOn)
        chain.push_back(at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TStyle* st = list.Style(*it);
        for (int p : ToggleCharProps) {
            if (st->CharFormat[p] != 129) continue;
            // The document default counts when no base defines the property; otherwise the nearest
            // base that does decides.
            int32_t v = loader.DefaultCharFormat[p];
            int steps = 0;
            for (int b = st->BasedOn; b >= 0 && b < list.Count() && ++steps < MaxBaseSteps; b = list.Style(b)->BasedOn)
                if (list.Style(b)->CharFormat[p] != PropUndefined) {
                    v = list.Style(b)->CharFormat[p];
                    break;
                }
            st->CharFormat[p] = (v & 0x7F) ^ 1;
        }
        for (int p : ToggleParProps) {
            if (GetParAttr(st->ParFormat, p) != 127) continue;
            int32_t v = GetParAttr(loader.DefaultParFormat, p);
            int steps = 0;
            for (int b = st->BasedOn; b >= 0 && b < list.Count() && ++steps < MaxBaseSteps; b = list.Style(b)->BasedOn)
                if (!IsParAttrUndefined(list.Style(b)->ParFormat, p)) {
                    v = GetParAttr(list.Style(b)->ParFormat, p);
                    break;
                }
            SetParAttr(st->ParFormat, p, (v & 0x7F) ^ 1);
        }
        done[size_t(*it)] = 1;
    }
}

}

// Repairs the BasedOn links first and resolves toggles afterwards, as the later walks rely on
// chains that end. BasedOn must already hold list indexes.
void ResolveStyleToggles(TDocLoader& loader)
{
    auto* list = loader.Doc->StyleList;
    if (!list) return;
    const int n = list->Count();
    // Each chain is walked once: a walk that meets its own trail cuts the link that closed the loop.
    std::vector<int> walk(size_t(n), -1);
    for (int i = n - 1; i >= 0; --i) {
        int prev = -1;
        for (int at = i; at >= 0; at = list->Style(at)->BasedOn) {
            // A base index beyond the list is cut like a loop. prev is valid here, because the
            // walk starts inside the list.
            if (at >= n) {
                list->Style(prev)->BasedOn = -1;
                break;
            }
            // walk holds the starting style of the walk that last came by. With 3 based on 1, 1 on
            // 2 and 2 on 1, the walk from 3 meets style 1 again with its own number, and style 2
            // loses its base.
            if (walk[size_t(at)] == i) {
                list->Style(prev)->BasedOn = -1;
                break;
            }
            // An earlier walk has already checked the chain from here on.
            if (walk[size_t(at)] >= 0) break;
            walk[size_t(at)] = i;
            prev = at;
        }
    }
    std::vector<uint8_t> done(size_t(n), 0);
    for (int i = n - 1; i >= 0; --i)
        if (!done[size_t(i)]) ResolveToggles(*list, i, done, loader);
}

// Zero takes the default. Values 1 to 255 lack the sublanguage part and get 1024 added, so 9
// becomes 1033. Negative values and 256 to 1023 become 1024; the rest pass unchanged.
int32_t NormalizeLanguageId(int32_t value, int32_t defaultLanguage)
{
    if (value == 0) return defaultLanguage;
    if (value >= 1 && value <= 255) return value + 1024;
    if (value < 1024) return 1024;
    return value;
}

// Slashes become backslashes, and a run of separators shrinks to one, mixed runs included, as the
// comparison comes after the conversion. This also applies at the start of the path.
std::u16string NormalizePathSeparators(std::u16string_view path)
{
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'/') c = u'\\';
        if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
        out.push_back(c);
    }
    return out;
}

// ZipFolder must end with its separator, since the name is appended directly.
std::u16string ContentTypesPath(const TDocLoader& loader) { return loader.ZipFolder + u"[Content_Types].xml"; }

namespace {

// The first column is the form that is stored; the others are replaced by it. Comparison is
// case-sensitive, so the two alphabetic rows stay distinct.
const char16_t* const SwitchWords[6][4] = {
    {u"alphabetic", u"alphabetique", u"alphabetisch", u"alfab\u00e9tico"},
    {u"ALPHABETIC", u"ALPHABETIQUE", u"ALPHABETISCH", u"ALFAB\u00c9TICO"},
    {u"Arabic", u"Arabe", u"Arabisch", u"Ar\u00e1bigo"},
    {u"Caps", u"Initialesmaj", u"Initial", u"May\u00fasculas"},
    {u"FirstCap", u"PremiereMaj", u"SatzanfangGross", u"PrimeraMay\u00fas"},
    {u"MERGEFORMAT", u"FUSIONFORMAT", u"FORMATVERBINDEN", u"COMFORMATO"},
};

// Everything from "a" upwards counts, which takes in the accented letters of the table. Spaces,
// digits, backslashes, asterisks and quotes separate words.
bool IsFieldWordChar(char16_t c) { return (c >= u'A' && c <= u'Z') || c >= u'a'; }

}

// Gives true also when the word already has its standard form.
bool TranslateFieldKeyword(std::u16string& word)
{
    for (const auto& row : SwitchWords)
        for (const char16_t* w : row)
            if (word == w) {
                word = row[0];
                return true;
            }
    return false;
}

// Translates localised switch words outside quotes and leaves the keyword at the start alone.
// "PAGE \* Arabisch" becomes "PAGE \* Arabic". Scanning backwards means that a replacement of
// different length does not shift the part still to be scanned.
void TranslateFieldCode(std::u16string& code)
{
    bool inQuotes = false;
    size_t i = code.size();
    while (i > 0) {
        char16_t c = code[i - 1];
        if (!IsFieldWordChar(c)) {
            if (c == u'"') inQuotes = !inQuotes;
            --i;
            continue;
        }
        size_t end = i;
        while (i > 0 && IsFieldWordChar(code[i - 1])) --i;
        // A run reaching the start is the keyword; a run ended by a quote is discarded.
        if (i == 0) break;
        char16_t before = code[i - 1];
        if (before == u'"' || inQuotes) continue;
        std::u16string word = code.substr(i, end - i);
        if (TranslateFieldKeyword(word)) code.replace(i, end - i, word);
    }
}

// Builds a name of at most 40 characters from the original and a running number. The counter is
// shared across calls, so numbers already tried are not tried again. Without isTaken the first
// candidate is accepted.
std::u16string ClashFreeBookmarkName(std::u16string_view name, int32_t& counter,
                                     bool (*isTaken)(void*, const std::u16string&), void* context)
{
    std::u16string base(name);
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= u'0' && name[name.size() - 1 - digits] <= u'9')
        ++digits;
    // An earlier suffix is removed so that suffixes do not pile up: "Intro_zrv3" with counter 7
    // gives "Intro_zrv8". At least one character must stand before the suffix and its number must
    // not be zero; otherwise the whole name remains the base.
    if (digits > 0 && name.size() - digits >= 5 && name.substr(name.size() - digits - 4, 4) == u"_zrv") {
        bool positive = false;
        for (size_t i = name.size() - digits; i < name.size(); ++i) positive = positive || name[i] != u'0';
        if (positive) base = std::u16string(name.substr(0, name.size() - digits - 4));
    }
    while (true) {
        std::u16string suffix = u"_zrv";
        for (char c : std::to_string(++counter)) suffix.push_back(char16_t(c));
        std::u16string stem = base;
        // The stem is shortened, not the suffix, because the number makes the name differ. A stem
        // of 40 with "_zrv8" is cut to 35.
        if (stem.size() + suffix.size() > 40) stem.resize(40 - std::min<size_t>(40, suffix.size()));
        std::u16string candidate = stem + suffix;
        if (!isTaken || !isTaken(context, candidate)) return candidate;
    }
}

// Splits the name at underscores and reads the last two of exactly four parts. The first two are
// not compared with anything here. On false, par and offset keep their values.
bool ParseCursorPosBookmark(std::u16string_view name, int32_t& par, int32_t& offset)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = name.find(u'_', start);
        parts.push_back(name.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
        if (at == std::u16string_view::npos) break;
        start = at + 1;
    }
    // "_CursorPos_12_3" splits into "", "CursorPos", "12", "3".
    if (parts.size() != 4) return false;
    auto number = [](std::u16string_view s) {
        int64_t v = 0;
        if (s.empty()) return int32_t(0);
        for (char16_t c : s) {
            if (c < u'0' || c > u'9') return int32_t(0);
            // Clamping at each digit keeps the 64-bit value from overflowing, however long the
            // number is. An empty part or one with a non-digit counts as 0.
            v = std::min<int64_t>(v * 10 + (c - u'0'), INT32_MAX);
        }
        return int32_t(v);
    };
    par = number(parts[2]);
    offset = number(parts[3]);
    return true;
}
