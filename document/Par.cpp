/*
 * Keeps a paragraph as one byte stream in which 16-bit text units alternate with fixed-size inline
 * codes for properties, markers and special characters. Text units and character codes count as
 * characters, while property and marker codes take bytes but no index, so character indexes and
 * byte offsets differ. Appending leaves a loose stream; Normalize orders markers, drops codes
 * without effect and rebuilds the length, flags and shape placements in one go. The readers walk
 * the stream from the front, or from the back when only the end matters. Plain copies of the text
 * are lent from buffers shared through the document and have to be released. Spell-check results
 * are kept beside the stream and expire with the checker's generation.
 */
#include "document/Par.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "foundation/Languages.h"
#include "foundation/Lists.h"
#include "platform/CodePages.h"

namespace {


// Size of the item at byte offset o, or 0 when the stream is cut short there.
inline char16_t TextUnitAt(const uint8_t* p)
{
    // Low byte first. Reading single bytes means p needs no alignment.
    return char16_t(p[0] | (p[1] << 8));
}

bool IsNoteKind(int kind)
{
    return kind == mkNoteBody || kind == mkNoteRef || kind == mkNoteMark;
}

bool IsXEField(int32_t marker)
{
    return MarkerKind(marker) == mkField && MarkerFieldType(marker) == ftXE;
}

// May the marker code m move back over the code before it?
bool MarkerMovesBack(const uint8_t* before, const uint8_t* m)
{
    // Markers pass in front of property codes, which leaves the properties of one position
    // together, directly before the character they format.
    const uint8_t bc = TPar::CodeOf(before);
    if (TPar::IsPropCode(bc))
        return true;
    if (!TPar::IsMarkerCode(bc))
        return false;
    const uint8_t mc = TPar::CodeOf(m);
    // Note markers end up outermost: bookmark start, note start becomes note start, bookmark
    // start; note end, bookmark end becomes bookmark end, note end.
    const int32_t marker = TPar::ArgOf(m), other = TPar::ArgOf(before);
    const int kind = MarkerKind(marker), otherKind = MarkerKind(other);
    // Note markers enclose every other marker.
    if (mc == icMarkStart && IsNoteKind(kind) && bc == icMarkStart && !IsNoteKind(otherKind))
        return true;
    // A note body that starts where a bookmark or an XE field ends is put before that end.
    if (mc == icMarkStart && kind == mkNoteBody && bc == icMarkEnd &&
        (otherKind == mkBookmark || IsXEField(other)))
        return true;
    if (mc == icMarkEnd && !IsNoteKind(kind) && bc == icMarkEnd && IsNoteKind(otherKind))
        return true;
    // An index entry's end follows its start directly.
    if (mc == icMarkEnd && IsXEField(marker) && !(bc == icMarkStart && other == marker))
        return true;
    // Any other pair keeps its order, so markers of equal rank are not shuffled.
    return false;
}

// Languages without a code page of their own fall back to 1252, Western European.
uint32_t CodePageOf(int32_t language)
{
    const uint32_t cp = LanguageCodePage(language);
    return cp ? cp : 1252;
}

}

// ---- lent text ------------------------------------------------------------------------

TMemory* TParTexts::BufferFor(TParTextCache& cache, const TPar* par, bool& hit)
{
    // A hit lends the cached text itself. It still raises the depth, so that hits and misses are
    // released in the same way.
    hit = cache.Holder == par && cache.Buffer;
    if (hit) {
        ++FDepth;
        return cache.Buffer;
    }
    // While the cache is being filled, the caller writes straight into the cache's buffer, and the
    // depth does not rise.
    if (cache.Filling && cache.Buffer)
        return cache.Buffer;
    // Cache hits count in the depth without a buffer of the stack, so the
    // stack may be more than one short of it.
    while (int(FStack.size()) <= FDepth)
        FStack.push_back(std::make_unique<TMemory>());
    // After two hits on an empty stack the depth is 2, so the next miss first adds three buffers,
    // hands out index 2 and leaves the depth at 3. The buffers are allocated one by one, so
    // growing the stack does not move text that is already lent.
    return FStack[size_t(FDepth++)].get();
}

// ---- TPar --------------------------------------------------------------------------

TPar::TPar(TDoc* doc) : Doc(doc) {}

TPar::~TPar()
{
    // The caches recognise their holder by address, so the paragraph withdraws before another one
    // can be created at the same place.
    if (Doc)
        Doc->ParTexts.Forget(this);
    if (Lines) {
        Lines->FreeEachObject();
        delete Lines;
    }
    // A paragraph marked pfLabel does not own what its LabelPar points to and leaves it alone.
    if (LabelPar && !(Flags & pfLabel))
        delete LabelPar;
    // The list came from AcquireList, so it is released rather than deleted.
    if (AnchoredShapes)
        AnchoredShapes->Release();
    FreeSpellState();
    delete WordList;
}

void TPar::FreeSpellState()
{
    // The marks grow through realloc and need free; the checker arrays come from new[] and need
    // delete[]. The mark count and the checked range keep their values.
    std::free(SpellMarks);
    SpellMarks = nullptr;
    delete[] CheckerArrays[0];
    delete[] CheckerArrays[1];
    CheckerArrays[0] = CheckerArrays[1] = nullptr;
}

// The hint is trusted only if that slot still holds this paragraph, so insertions and deletions
// elsewhere need not update it. A stale hint costs one search of the list, whose result becomes
// the new hint. Without a document or paragraph list the answer is -1.
int32_t TPar::GetIndex()
{
    TList* pars = Doc ? Doc->Paragraphs : nullptr;
    if (!pars)
        return -1;
    if (IndexHint >= 0 && IndexHint < pars->Count() && pars->Obj<TPar>(IndexHint) == this)
        return IndexHint;
    IndexHint = pars->IndexOf(this);
    return IndexHint;
}

void TPar::AppendCode(uint8_t code, int32_t argument)
{
    AppendFormatCode(Content, code, argument);
    // Property and marker codes lengthen the stream but not the character count.
    if (IsCharCode(code))
        ++Length;
    ContentChanged();
}

// Length counts UTF-16 units, so a character made of a surrogate pair adds two. Skipped units are
// not counted.
void TPar::AppendText(std::u16string_view text)
{
    // U+0000 and U+0001 would read as code boundaries: they never enter a stream.
    for (char16_t c : text)
        if (c > 1)
            Content.AddWord(c), ++Length;
    ContentChanged();
}

// f comes in with the format in force before the stream and is changed in place. Of several codes
// for one property the last wins; text and other codes are passed over.
void TPar::ApplyPropCodes(const uint8_t* d, int32_t len, TCharFormat& f)
{
    for (const TContentItem& it : TContentItems(d, len))
        if (it.IsCode() && IsPropCode(it.Code()))
            f[it.Code()] = it.Arg();
}

// The one character a code stands for in plain text, or 0 for codes that take no character
// position. A special code carries its character in the argument.
char16_t TPar::CodeChar(uint8_t code, int32_t argument)
{
    switch (code) {
    case icSpecial: return char16_t(argument);
    case icSectionEnd: return chSectionEnd;
    case icCellEnd: return chCellEnd;
    case icRowEnd: return chRowEnd;
    case icObject: return chObject;
    default: return 0;
    }
}

// ---- Normalize ------------------------------------------------------------------------

void TPar::OrderMarkers()
{
    uint8_t* d = Content.Data();
    // Swapping two codes keeps every item where it was: the walk reads on.
    for (const TContentItem& it : Items()) {
        if (it.IsCode() && IsMarkerCode(it.Code())) {
            Flags |= pfMarkers;
            // Moves the marker back one code at a time until it meets text or a code it may not
            // pass. After two property codes it swaps twice and ends up first, and the two
            // properties keep their order.
            for (int32_t m = it.Offset; CodeEndsAt(d, m) && IsCodeAt(d + m - InlineCodeSize) &&
                                MarkerMovesBack(d + m - InlineCodeSize, d + m);
                 m -= InlineCodeSize) {
                uint8_t tmp[InlineCodeSize];
                std::memcpy(tmp, d + m, InlineCodeSize);
                std::memcpy(d + m, d + m - InlineCodeSize, InlineCodeSize);
                std::memcpy(d + m - InlineCodeSize, tmp, InlineCodeSize);
            }
        }
    }
}

// Copies the stream while tracking the format. Within a group of codes between two characters, at
// most one code per property survives, and only if it changes the format the group began with. The
// flags, shape placements and Length are collected on the same walk.
void TPar::DropRedundantCodes()
{
    const uint8_t* src = Content.Data();
    const int32_t len = Content.Length();
    // The tidy stream is never longer; it ends up in a block of its exact size.
    auto* dst = static_cast<uint8_t*>(std::malloc(size_t(std::max(len, 1))));
    if (!dst)
        throw std::bad_alloc();
    // PlaceShape, AcquireList or Add may throw before the stream owns the block.
    std::unique_ptr<uint8_t, void (*)(void*)> owned(dst, std::free); // until the stream takes it
    int32_t n = 0;          // bytes written
    int32_t charIndex = 0;

    // current is the format after the last code read, runStart the format at the start of the
    // present group. seenAt holds, for each property, the output offset of its code in that group,
    // or -1.
    TCharFormat current = DefaultCharFormat, runStart = DefaultCharFormat;
    int32_t seenAt[CharPropCount];
    std::fill(std::begin(seenAt), std::end(seenAt), -1);
    bool anySeen = false;
    // Starts a new group after a character: codes already written now format text and must not be
    // taken out any more.
    auto forget = [&] {
        if (anySeen) {
            std::fill(std::begin(seenAt), std::end(seenAt), -1);
            anySeen = false;
        }
        runStart = current;
    };
    // Closes the gap and shifts the recorded offsets behind it. The entry of the removed code
    // itself is left for the caller to set.
    auto dropAt = [&](int32_t at) {
        std::memmove(dst + at, dst + at + InlineCodeSize, size_t(n - at - InlineCodeSize));
        n -= InlineCodeSize;
        for (int32_t& s : seenAt)
            if (s > at)
                s -= InlineCodeSize;
    };

    bool inText = false;
    for (const TContentItem& it : TContentItems(src, len)) { // a cut-off code at the end is dropped
        const uint8_t* item = src + it.Offset;
        if (!it.IsCode()) {
            if (item[0] == 1 && item[1] == 0)
                continue; // a stray U+0001 would read as the end of a code when scanning backwards
            dst[n] = item[0];
            dst[n + 1] = item[1];
            n += 2;
            ++charIndex;
            inText = true;
            continue;
        }
        // Put off until the first code after a stretch of text, so it is done once per stretch and
        // not for each unit.
        if (inText) {
            forget();
            inText = false;
        }
        const uint8_t code = CodeOf(item);
        const int32_t arg = ArgOf(item);
        if (code >= InlineCodeCount)
            continue; // no such code: damaged input
        if (IsPropCode(code)) {
            if (arg == current[code])
                continue;
            current[code] = arg;
            // Set even if this code is dropped again further on, so the flag means that symbol
            // text is possible, not certain.
            if (code == cpFont && IsSymbolFontHandle(arg))
                Flags |= pfSymbol;
            if (code == cpVertOffset && arg != 0)
                Flags |= pfVertOffset;
            if (seenAt[code] < 0) {
                seenAt[code] = n;
                anySeen = true;
            } else {
                // A newer value makes the earlier code of the group pointless. With font A in
                // force, codes B and C leave only C; codes B and A leave nothing, because A is
                // what the group began with.
                dropAt(seenAt[code]);
                if (arg == runStart[code]) {
                    seenAt[code] = -1;
                    continue;
                }
                seenAt[code] = n;
            }
            std::memcpy(dst + n, item, InlineCodeSize);
            n += InlineCodeSize;
            continue;
        }
        std::memcpy(dst + n, item, InlineCodeSize);
        n += InlineCodeSize;
        if (IsCharCode(code)) {
            if (code == icSectionEnd || (code == icSpecial && (arg == scPageBreak || arg == scColumnBreak)))
                Flags |= pfBreaks;
            if (code == icObject) {
                const bool floats = ShapeFloats(arg);
                Flags |= floats ? pfFloatingObject : pfInlineObject;
                // Called before charIndex moves on, so the shape gets the index of its own
                // character.
                PlaceShape(arg, this, charIndex, 0);
            }
            ++charIndex;
            forget();
        } else if (code == icMarkStart) {
            const int kind = MarkerKind(arg);
            if (kind == mkShapeAnchor) {
                Flags |= pfShapeAnchors;
                const int32_t shape = MarkerShape(arg);
                if (shape) {
                    // Normalize empties an existing list beforehand, so the list is reused and
                    // shapes do not pile up over repeated runs.
                    if (!AnchoredShapes)
                        AnchoredShapes = AcquireList();
                    AnchoredShapes->Add(shape);
                    PlaceShape(shape, this, charIndex, arg);
                }
            } else if (kind == mkDropCap && charIndex == 0) {
                Flags |= pfDropCap;
            } else if (kind == mkField && MarkerFieldType(arg) == ftSymbol) {
                Flags |= pfSymbol;
            }
        }
    }
    Length = charIndex;
    if (n == 0) {
        Content.Clear();
        return;
    }
    // Ownership is given up before realloc, which may free the old block. If shrinking fails, the
    // larger block is still valid and is attached as it is.
    owned.release();
    if (auto* fitted = static_cast<uint8_t*>(std::realloc(dst, size_t(n))))
        dst = fitted;
    Content.Attach(dst, n);
}

void TPar::DropTrailingCodes()
{
    const uint8_t* d = Content.Data();
    int32_t len = Content.Length();
    // Property codes after the last character format nothing. The length test leaves at least one
    // code's size standing, so a stream of three property codes alone shrinks to its first and
    // never to nothing.
    while (len >= 2 * InlineCodeSize && CodeEndsAt(d, len) && IsCodeAt(d + len - InlineCodeSize) &&
           IsPropCode(CodeOf(d + len - InlineCodeSize)))
        len -= InlineCodeSize;
    Content.SetLength(len);
}

// The order of the passes counts. Markers have to move first: in text, property, marker end the
// marker moves forward, and only then does the property stand last, where DropTrailingCodes can
// remove it.
void TPar::Normalize()
{
    if (Flags & pfTidy)
        return;
    // The passes only set these flags, so old ones have to go first.
    Flags &= uint16_t(~pfRecomputed);
    if (AnchoredShapes)
        AnchoredShapes->SetCount(0);
    delete WordList;
    WordList = nullptr;
    OrderMarkers();
    DropRedundantCodes();
    DropTrailingCodes();
    WidthCache.reset();
    // Set last, so that after an exception on the way the next call does the work again.
    Flags |= pfTidy;
}

// ---- reading ------------------------------------------------------------------------------

TParTexts& TPar::Texts()
{
    // Paragraphs of a document share its buffers; one without a document creates its own on first
    // use.
    if (Doc)
        return Doc->ParTexts;
    if (!FOwnTexts)
        FOwnTexts = std::make_unique<TParTexts>();
    return *FOwnTexts;
}

// Counterpart of GetText and GetAnsiText, whose call to BufferFor raised the depth of lent
// buffers.
void TPar::ReleaseText()
{
    Texts().Release();
}

// The result is borrowed and ends with a zero unit. Each character code yields exactly one unit,
// so the position in the text equals the character index.
const char16_t* TPar::GetText()
{
    bool hit;
    TParTexts& texts = Texts();
    TMemory* buf = texts.BufferFor(texts.Text, this, hit);
    if (hit)
        return buf->Chars();
    // Room for the terminator as well: two letters and a cell end make (3 + 1) * 2 = 8 bytes.
    buf->SetLength((Length + 1) * 2);
    char16_t* t = buf->Chars();
    const uint8_t* d = Content.Data();
    const int32_t len = Content.Length();
    int32_t k = 0;
    for (const TContentItem& it : TContentItems(d, len)) {
        // Length is stale while it disagrees with the stream; this keeps the writing inside the
        // buffer.
        if (k >= Length)
            break;
        if (!it.IsCode())
            t[k++] = it.Unit();
        else if (IsCharCode(it.Code()))
            t[k++] = CodeChar(it.Code(), it.Arg());
    }
    while (k < Length) // only when Length and the stream disagree
        t[k++] = 0;
    t[k] = 0;
    return t;
}

// Unlike GetText, positions here need not match character indexes, since a character may take more
// than one byte in its code page.
const char* TPar::GetAnsiText()
{
    bool hit;
    TParTexts& texts = Texts();
    TMemory* buf = texts.BufferFor(texts.Ansi, this, hit);
    if (hit)
        return reinterpret_cast<const char*>(buf->Data());
    buf->SetLength(0);
    const uint8_t* d = Content.Data();
    const int32_t len = Content.Length();
    int32_t language = DefaultCharFormat[cpLanguage];
    std::u16string run;
    // Converts the text gathered so far in the language it was written in. It has to run before
    // the language changes and before a character code adds its byte, or the order or the code
    // page would be wrong.
    auto flush = [&] {
        if (!run.empty()) {
            buf->AddAnsiText(zrv::platform::Utf16ToCodePage(CodePageOf(language), run));
            run.clear();
        }
    };
    for (const TContentItem& it : TContentItems(d, len)) {
        if (!it.IsCode()) {
            run += it.Unit();
        } else {
            const uint8_t code = it.Code();
            if (code == cpLanguage) {
                flush();
                language = it.Arg();
            } else if (IsCharCode(code)) {
                flush();
                buf->AddByte(uint8_t(CodeChar(code, it.Arg())));
            }
        }
    }
    flush();
    buf->AddByte(0);
    return reinterpret_cast<const char*>(buf->Data());
}

int32_t TPar::LanguageAt(int32_t index) const
{
    int32_t language = DefaultCharFormat[cpLanguage];
    int32_t k = 0;
    for (const TContentItem& it : Items()) {
        // Stops only after character index itself has been counted, so a language code directly
        // before it still applies. For index 0, all codes ahead of the first character are read.
        // An index past the end gets the last language.
        if (k > index)
            break;
        if (it.IsChar())
            ++k;
        else if (it.Code() == cpLanguage)
            language = it.Arg();
    }
    return language;
}

char TPar::GetAnsiChar(int32_t index) const
{
    const char16_t c = CharAt(index);
    // ASCII is returned directly, which saves the walk for the language. An index out of range
    // gives 0 the same way, through CharAt.
    if (c < 0x80)
        return char(c);
    const std::string b = zrv::platform::Utf16ToCodePage(CodePageOf(LanguageAt(index)), std::u16string_view(&c, 1));
    return b.size() == 1 ? b[0] : '?'; // a double-byte character has no single-byte form
}

// offset is a character index, not a byte offset: it goes straight to LanguageAt. Apostrophes and
// similar marks divide words only in some languages, so only they cost that lookup.
bool TPar::IsWordBoundaryChar(char16_t c, int32_t offset) const
{
    if (IsWordSeparator(c))
        return true;
    switch (c) {
    case 0x0027: case 0x0060: case 0x0091: case 0x0092: case 0x00B4: case 0x2018: case 0x2019:
        return LangSplitsWordsAtApostrophe(LanguageAt(offset));
    default:
        return false;
    }
}

TList* TPar::GetSymbolCharIndexes() const
{
    // The caller gets a new list to free in every case, empty if there are no symbols.
    TList* result = NewList();
    // pfSymbol is set by Normalize, so the paragraph has to be tidy for the result to be complete.
    if (!(Flags & pfSymbol))
        return result;
    bool symbolFont = IsSymbolFontHandle(DefaultCharFormat[cpFont]);
    int insideSymbolField = 0;
    int32_t k = 0;
    for (const TContentItem& it : Items()) {
        if (!it.IsCode()) {
            // Only text units are listed. Character codes advance the index but are not reported,
            // whatever their font.
            if (symbolFont || insideSymbolField > 0)
                result->Add(k);
            ++k;
        } else {
            const uint8_t code = it.Code();
            const int32_t arg = it.Arg();
            if (code == cpFont)
                symbolFont = IsSymbolFontHandle(arg);
            else if (IsCharCode(code))
                ++k;
            else if (IsMarkerCode(code) && MarkerKind(arg) == mkField && MarkerFieldType(arg) == ftSymbol)
                insideSymbolField += code == icMarkStart ? 1 : (insideSymbolField > 0 ? -1 : 0);
        }
    }
    return result;
}

// Walks from the front on each call, so a loop over a whole paragraph is better served by GetText.
// Returns 0 outside the text.
char16_t TPar::CharAt(int32_t index) const
{
    if (index < 0 || index >= Length)
        return 0;
    int32_t k = 0;
    for (const TContentItem& it : Items()) {
        if (!it.IsCode()) {
            if (k++ == index)
                return it.Unit();
        } else if (IsCharCode(it.Code())) {
            if (k++ == index)
                return CodeChar(it.Code(), it.Arg());
        }
    }
    return 0;
}

char16_t TPar::LastChar() const
{
    const uint8_t* d = Content.Data();
    int32_t o = Content.Length();
    while (o >= 2) {
        // Read backwards, property and marker codes are skipped until a text unit or a character
        // code turns up. U+0001 is kept out of the stream because it would look like the end of a
        // code here.
        if (CodeEndsAt(d, o) && IsCodeAt(d + o - InlineCodeSize)) {
            const uint8_t code = CodeOf(d + o - InlineCodeSize);
            if (IsCharCode(code))
                return CodeChar(code, ArgOf(d + o - InlineCodeSize));
            o -= InlineCodeSize;
            continue;
        }
        return TextUnitAt(d + o - 2);
    }
    return 0;
}

int32_t TPar::ByteOffsetOfChar(int32_t index) const
{
    // The upper bound is applied first, so an empty paragraph goes from -1 to 0. The walk then
    // finds no character and returns the position behind all codes.
    index = std::min(index, Length - 1);
    index = std::max(index, 0);
    int32_t k = 0;
    int32_t stop = 0; // where the walk ends: the end, or a cut-off code
    for (const TContentItem& it : Items()) {
        if (it.IsChar() && k++ == index)
            return it.Offset;
        stop = it.End();
    }
    return stop;
}

// An index past the end is clamped to the last character, so the offset behind that one is
// returned.
int32_t TPar::ByteOffsetAfterChar(int32_t index) const
{
    const int32_t o = ByteOffsetOfChar(index);
    const int32_t size = TPar::ItemSize(Content.Data(), Content.Length(), o);
    return o + size;
}

int32_t TPar::GetEndingSection() const
{
    const uint8_t* d = Content.Data();
    int32_t o = Content.Length();
    // Only codes behind the last text unit are looked at, and the first character code met
    // decides. Text at the very end means the paragraph ends no section.
    while (CodeEndsAt(d, o) && IsCodeAt(d + o - InlineCodeSize)) {
        const uint8_t code = CodeOf(d + o - InlineCodeSize);
        if (IsCharCode(code))
            return code == icSectionEnd ? ArgOf(d + o - InlineCodeSize) : 0;
        o -= InlineCodeSize;
    }
    return 0;
}

bool TPar::HasPageOrColumnBreak(bool sectionBreakCounts) const
{
    for (const TContentItem& it : Items()) {
        if (it.IsCode() && it.Code() == icSpecial) {
            const int32_t a = it.Arg();
            if (a == scPageBreak || a == scColumnBreak)
                return true;
        }
    }
    // A section end counts only as the last character and only on request.
    return sectionBreakCounts && LastChar() == chSectionEnd;
}

// Property and marker codes do not matter. Anything but a page or column break before index, a
// section end included, gives false; index 0 is true.
bool TPar::OnlyBreaksBefore(int32_t index) const
{
    int32_t k = 0;
    for (const TContentItem& it : Items()) {
        if (k >= index)
            break;
        if (!it.IsCode())
            return false;
        const uint8_t code = it.Code();
        if (IsCharCode(code)) {
            const int32_t a = it.Arg();
            if (code != icSpecial || (a != scPageBreak && a != scColumnBreak))
                return false;
            ++k;
        }
    }
    return true;
}

bool TPar::HasNoteReference() const
{
    for (const TContentItem& it : Items())
        if (it.IsCode() && it.Code() == icSpecial && it.Arg() == scNoteRef)
            return true;
    return false;
}

// ---- spell-check state ---------------------------------------------------------------------

void TPar::RefreshSpellStamp()
{
    const TSpellCheckState state = DocServices.SpellCheckState();
    // Results belong to one generation of the checkers. When it changes, the range and marks are
    // dropped, but the block of marks stays allocated for reuse.
    if (SpellStamp == state.Generation)
        return;
    SpellStamp = state.Generation;
    CheckedFrom = CheckedTo = 0;
    SpellMarkCount = 0;
    const int checkers = state.Checkers;
    for (int32_t*& a : CheckerArrays) {
        delete[] a;
        // One zeroed entry per checker, or no array without checkers.
        a = checkers > 0 ? new int32_t[size_t(checkers)]() : nullptr;
    }
}

void TPar::AddSpellCheckedRange(int32_t from, int32_t to)
{
    if (from == to)
        return;
    RefreshSpellStamp();
    const bool toIn = to >= CheckedFrom && to <= CheckedTo;
    const bool fromIn = from >= CheckedFrom && from <= CheckedTo;
    const bool encloses = from <= CheckedFrom && to >= CheckedTo;
    // Only one stretch is remembered, and it grows only by ranges that touch it. With 10 to 20
    // known, 15 to 30 extends it to 10 to 30, while 40 to 50 is ignored, because joining them
    // would mark the unchecked gap as checked.
    if (toIn || fromIn || encloses) {
        CheckedFrom = std::min(CheckedFrom, from);
        CheckedTo = std::max(CheckedTo, to);
    } else if (CheckedFrom == 0 && CheckedTo == 0) {
        CheckedFrom = from;
        CheckedTo = to;
    }
}

void TPar::AddSpellMark(int32_t first, int32_t second, int32_t kind)
{
    // The low bits hold the number of marks, the bits above them which kinds have been added.
    const uint32_t count = SpellMarkCount & SpellMarkCountMask;
    // A pair already present is not added again, even with another kind; the first kind stays.
    for (uint32_t i = 0; i < count; ++i)
        if (SpellMarks[i].First == first && SpellMarks[i].Second == second)
            return;
    // Grow by doubling from 8 entries.
    if (count == 0 || (count >= 8 && (count & (count - 1)) == 0)) {
        const uint32_t cap = count == 0 ? 8 : count * 2;
        auto* grown = static_cast<TSpellMark*>(std::realloc(SpellMarks, cap * sizeof(TSpellMark)));
        if (!grown)
            throw std::bad_alloc();
        SpellMarks = grown;
    }
    SpellMarks[count] = {first, second, kind};
    SpellMarkCount = (SpellMarkCount & ~SpellMarkCountMask) | (count + 1) |
                     (kind == SpellMarkKindMain ? SpellMarkMainAdded : SpellMarkOtherAdded);
}

bool TPar::IsRangeSpellChecked(int32_t from, int32_t to) const
{
    // Results of an older generation count as unchecked and are not cleared here. The range has to
    // lie entirely inside the remembered stretch.
    return SpellStamp == DocServices.SpellCheckState().Generation && from >= CheckedFrom && to <= CheckedTo;
}
