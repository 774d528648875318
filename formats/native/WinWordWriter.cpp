// DOC writer: the entry, the FIB, the text of the stories, formatted disk
// pages, the piece table and the compound file.
#include "formats/native/WinWordWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "formats/native/CodePageTables.h"
#include "formats/native/DocSaver.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/WinWordWriterState.h"
#include "foundation/Lists.h"
#include "foundation/Program.h"
#include "platform/CompoundFile.h"

using namespace zrv::platform;

// ---- formatted disk pages ------------------------------------------------------------------

void TWwFkpBuilder::Add(int32_t fcStart, int32_t fcEnd, const TWwBuf& grpprl)
{
    // An empty run is dropped here, so a caller may close a run or paragraph that got no
    // characters.
    if (fcEnd <= fcStart) return;
    // Runs are contiguous; a gap (never expected) becomes a run without properties.
    if (!FFcs.empty() && fcStart != FFcs.back()) {
        const int32_t gapEnd = fcStart;
        // The filler covers the span from the last run's end to the new start. With a last end of
        // 1600 and a start of 1610, it runs from 1600 to 1610 without properties.
        fcStart = FFcs.back();
        if (gapEnd > fcStart) Add(fcStart, gapEnd, {});
        fcStart = gapEnd;
    }
    TWwBuf stored;
    if (FPapx) {
        // A paragraph's list is stored as a zero byte, its length in 16-bit words rounded up, then
        // the bytes, padded to even. A list of 5 bytes gives 0, 3, the 5 bytes and a pad byte, 8
        // in all.
        stored.push_back(0);
        stored.push_back(uint8_t((grpprl.size() + 1) / 2));
        stored.insert(stored.end(), grpprl.begin(), grpprl.end());
        if (grpprl.size() & 1) stored.push_back(0);
    } else if (!grpprl.empty()) {
        // Character properties carry a length of one byte, so the list may not pass 255 bytes;
        // WwFlushRun sees to that. An empty list stores nothing and keeps offset 0, which stands
        // for no properties.
        stored.push_back(uint8_t(grpprl.size()));
        stored.insert(stored.end(), grpprl.begin(), grpprl.end());
    }
    // Each run has an entry after the FC array: one offset byte for characters, and for paragraphs
    // that byte plus 12 more, which Finish leaves zero.
    const int32_t bx = FPapx ? 13 : 1;
    // The first pass tries the current page. If the run does not fit, Finish closes that page and
    // the second pass tries an empty one. Members change only once the run fits, so a failed pass
    // leaves the page as it was.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int32_t runs = int32_t(FOffsets.size()) + 1;
        int32_t offset = 0, top = FTop;
        bool fresh = false;
        if (!stored.empty()) {
            // Equal bytes are stored once per page and shared through their offset. A paragraph
            // list of odd length, which carries a pad byte, gets its own copy each time.
            const bool shareable = !FPapx || !(grpprl.size() & 1);
            auto it = std::find_if(FStored.begin(), FStored.end(), [&](const TStored& s) { return s.Bytes == stored; });
            if (shareable && it != FStored.end()) {
                offset = it->Offset;
            } else {
                // Property bytes grow down from the end of the page and must start at an even
                // offset, since Finish stores half the offset in one byte. From 511, a block of 10
                // bytes goes to 500 and is stored as 250.
                top = (FTop - int32_t(stored.size())) & ~1;
                offset = top;
                fresh = true;
            }
        }
        // The front part holds one more FC than there are runs, plus the entries, and must not
        // reach the property bytes. A first character run needs 4 * 2 + 1 = 9 bytes, a first
        // paragraph run 4 * 2 + 13 = 21.
        const int32_t front = 4 * (runs + 1) + bx * runs;
        if (front <= top && runs < 256) {
            if (FFcs.empty()) FFcs.push_back(fcStart);
            FFcs.push_back(fcEnd);
            FOffsets.push_back(offset);
            if (fresh) {
                FStored.push_back({std::move(stored), offset});
                FTop = top;
            }
            return;
        }
        Finish();
    }
    throw EDocWriteError("property too large for a page");
}

void TWwFkpBuilder::Finish()
{
    // With no runs there is no page, so a second call, or one right after Add has closed a page,
    // does nothing.
    if (FOffsets.empty()) return;
    TWwBuf page(512, 0);
    const size_t n = FOffsets.size();
    // FFcs has one entry more than FOffsets: the start of each run and then the end of the last,
    // hence the loop up to and including n.
    for (size_t i = 0; i <= n; ++i) WwSet32(page, 4 * i, uint32_t(FFcs[i]));
    const size_t bxAt = 4 * (n + 1);
    for (size_t i = 0; i < n; ++i) page[bxAt + i * (FPapx ? 13 : 1)] = uint8_t(FOffsets[i] / 2);
    for (const TStored& s : FStored) std::memcpy(&page[size_t(s.Offset)], s.Bytes.data(), s.Bytes.size());
    // The last byte of the page is the run count. That is why property bytes start below 511 for
    // characters and below 510 for paragraphs.
    page[511] = uint8_t(n);
    FPages.push_back(std::move(page));
    // The outer bounds of the page are kept for the index that WritePages builds, since the run
    // arrays are cleared next.
    FFirstFc.push_back(FFcs.front());
    FLastFc.push_back(FFcs.back());
    FFcs.clear();
    FOffsets.clear();
    FStored.clear();
    FTop = FPapx ? 510 : 511;
}

int32_t TWwFkpBuilder::WritePages(TWwBuf& word, TWwBuf& table)
{
    // The page still being filled has to be closed first, or its runs would be missing from the
    // output.
    Finish();
    if (FPages.empty()) return 0;
    // Pages are addressed by number, their offset divided by 512, so the stream is first padded to
    // a multiple of 512.
    word.resize((word.size() + 511) & ~size_t(511), 0);
    const uint32_t firstPage = uint32_t(word.size() / 512);
    for (const TWwBuf& p : FPages) word.insert(word.end(), p.begin(), p.end());
    // The index is the first FC, the end FC of each page, then the page numbers. Two pages give
    // three FCs and two numbers, 20 bytes.
    WwPut32(table, uint32_t(FFirstFc.front()));
    for (int32_t fc : FLastFc) WwPut32(table, uint32_t(fc));
    for (size_t i = 0; i < FPages.size(); ++i) WwPut32(table, firstPage + uint32_t(i));
    return int32_t(FPages.size());
}

// ---- state ---------------------------------------------------------------------------------

TDocWriteState::TDocWriteState(TDocSaver& saver) : S(saver), Doc(saver.Doc), Fib(1536, 0)
{
    CharFormat = DefaultCharFormat;
    StyleCharFormat = DefaultCharFormat;
    StyleParFormat = DefaultParFormat;
    // The first 0x600 bytes are held for the FIB, which has the same size of 1536 and is copied in
    // at the end of WriteAll. Text therefore starts at 0x600.
    Word.assign(0x600, 0);
}

int32_t TDocWriteState::StoriesCp() const
{
    int32_t total = 0;
    for (int32_t n : StoryLength) total += n;
    return total;
}

int32_t TDocWriteState::TextBoxNumber(const TShape* shape) const
{
    const auto it = std::find(TextBoxes.begin(), TextBoxes.end(), shape);
    // Numbers start at 1, in the order of TextBoxes; 0 means the shape is not in the list.
    return it == TextBoxes.end() ? 0 : int32_t(it - TextBoxes.begin()) + 1;
}

void TDocWriteState::SetFibPair(int pairIndex, int32_t fc, int32_t lcb)
{
    // Each pair is an offset and a length of four bytes each, starting at byte 154. Pair 33 puts
    // its offset at 418 and its length at 422.
    WwSet32(Fib, size_t(154 + 8 * pairIndex), uint32_t(fc));
    WwSet32(Fib, size_t(158 + 8 * pairIndex), uint32_t(lcb));
}

namespace {

// Characters of the text mode "compressed": code page 1252 byte by character, 0 for none
// (the character 0 itself is written as a zero byte).
struct TCompressTable {
    // Both arrays are indexed by the UTF-16 unit and start zeroed. Ok is needed beside Byte
    // because character 0 has the valid byte 0, which Byte alone could not tell from a character
    // without one.
    std::unique_ptr<uint8_t[]> Byte{new uint8_t[65536]()};
    std::unique_ptr<uint8_t[]> Ok{new uint8_t[65536]()};
    TCompressTable()
    {
        for (int c = 0; c < 128; ++c) Byte[c] = uint8_t(c), Ok[c] = 1;
        for (int c = 160; c < 256; ++c) Byte[c] = uint8_t(c), Ok[c] = 1;
        const auto& table = CodePageByteTable(1252);
        // Bytes 0x80 to 0x9F stand for characters elsewhere in Unicode: 0x80 is the euro sign,
        // U+20AC. The control U+0080 then has no byte of its own, and a text holding it is not
        // compressed.
        for (int b = 0x80; b < 0xA0; ++b) {
            char16_t wc = table[size_t(b)];
            // Bytes the code page leaves undefined stand for the C1 control of the same number.
            if (wc == 0xFFFD || wc == 0) wc = char16_t(b);
            Byte[wc] = uint8_t(b);
            Ok[wc] = 1;
        }
    }
};

const TCompressTable& CompressTable()
{
    // Built on the first call and then shared by the tests and the writing, so both go by the same
    // mapping.
    static const TCompressTable table;
    return table;
}

bool TextFitsCompressed(TDoc* doc)
{
    // One character without a byte makes the whole document two bytes wide. All paragraphs of the
    // document are tested, even if only a range is saved.
    const uint8_t* ok = CompressTable().Ok.get();
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        const TPar* par = doc->Par(p);
        const uint8_t* d = par->Content.Data();
        const int32_t n = par->Content.Length();
        for (int32_t i = 0; i + 1 < n;) {
            // Inline codes are stepped over whole, as their bytes are not text. A code cut off by
            // the end of the content fails the length test and is read as characters.
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
                i += InlineCodeSize;
                continue;
            }
            if (!ok[d[i] | d[i + 1] << 8]) return false;
            i += 2;
        }
    }
    return true;
}

// Instructions are tested as the text is: a C1 control that 1252 lacks must not become "?".
bool InstructionsFitCompressed(TDoc* doc)
{
    const uint8_t* ok = CompressTable().Ok.get();
    bool fits = true;
    for (int32_t p = 0; p < doc->ParCount() && fits; ++p) {
        const TPar* par = doc->Par(p);
        // Only a paragraph that is tidy and has no marker flag can be skipped; one that is not
        // tidy is searched even if the flag is clear.
        if (!(par->Flags & pfMarkers) && (par->Flags & pfTidy)) continue;
        const uint8_t* d = par->Content.Data();
        const int32_t n = par->Content.Length();
        for (int32_t i = 0; i + 1 < n && fits;) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
                // A field's instruction is kept in the field and not in the paragraph's content,
                // so it is reached through the handle in the start mark.
                if (TPar::CodeOf(d + i) == icMarkStart)
                    if (TField* f = FieldOfHandle(TPar::ArgOf(d + i)); f && f->Kind == mkField)
                        for (char16_t c : f->Text)
                            if (!ok[c]) fits = false;
                i += InlineCodeSize;
            } else {
                i += 2;
            }
        }
    }
    return fits;
}

}

// ---- text ------------------------------------------------------------------------------------

namespace {

// Appends count characters, unitAt(i) the i-th, a byte each through the compression table.
template <class UnitAt>
void AppendCompressed(TDocWriteState& w, int32_t count, UnitAt unitAt)
{
    const uint8_t* table = CompressTable().Byte.get();
    const size_t at = w.Word.size();
    // The stream is grown once and then filled in place. A unit without a byte would come out as
    // 0, so CharSize is 0 only when both tests above have passed.
    w.Word.resize(at + size_t(count));
    uint8_t* out = w.Word.data() + at;
    for (int32_t i = 0; i < count; ++i) out[i] = table[unitAt(i)];
}

}

void WwWriteChars(TDocWriteState& w, const char16_t* units, int32_t count)
{
    if (count <= 0) return;
    // CharSize is 0 for one byte a character and 1 for two, low byte first. It also serves as the
    // shift between characters and bytes.
    if (w.CharSize == 0) {
        AppendCompressed(w, count, [units](int32_t i) { return units[i]; });
    } else {
        const size_t at = w.Word.size();
        w.Word.resize(at + 2 * size_t(count));
        uint8_t* out = w.Word.data() + at;
        for (int32_t i = 0; i < count; ++i) {
            out[2 * i] = uint8_t(units[i]);
            out[2 * i + 1] = uint8_t(units[i] >> 8);
        }
    }
}

void WwWriteStreamText(TDocWriteState& w, const uint8_t* bytes, int32_t count)
{
    // The bytes are paragraph content, already 16-bit units with the low byte first, so in
    // two-byte mode they are copied unchanged.
    if (count <= 0) return;
    if (w.CharSize == 0)
        AppendCompressed(w, count, [bytes](int32_t i) { return bytes[2 * i] | bytes[2 * i + 1] << 8; });
    else
        w.Word.insert(w.Word.end(), bytes, bytes + 2 * size_t(count));
}

void WwWriteChar(TDocWriteState& w, char16_t unit) { WwWriteChars(w, &unit, 1); }

void WwFlushRun(TDocWriteState& w)
{
    // Closes the run from RunStart to the current position with the format now in CharFormat.
    // Whoever changes that format or the style must flush first, or text already written would
    // take the new values.
    if (w.Fc() == w.RunStart) return;
    TCharFormat f = w.CharFormat;
    // A note reference's character style would set what the paragraph style has: all is written.
    if (!w.InNoteRef)
        for (int i = 0; i < CharPropCount; ++i)
            if (f[i] == w.StyleCharFormat[i]) f[i] = PropUndefined;
    TWwBuf grpprl;
    WwEncodeChpx(w, f, grpprl);
    // The extra properties are added after the comparison with the style, so they are written
    // whatever the style holds. FieldHidden counts, so hiding lasts until it is back at zero.
    const int32_t extra = w.ExtraSprmFlags | (w.FieldHidden > 0 ? wxFldVanish : 0);
    if (extra & wxPicLocation) {
        WwPut16(grpprl, 0x6A03);
        WwPut32(grpprl, uint32_t(w.PicLocation));
    }
    if (extra & wxSpec) WwPut16(grpprl, 0x0855), WwPut8(grpprl, 1);
    if (extra & wxVanish) WwPut16(grpprl, 0x083C), WwPut8(grpprl, 1);
    if (extra & wxFldVanish) WwPut16(grpprl, 0x0802), WwPut8(grpprl, 1);
    // The page stores the length in one byte, so a longer list is dropped whole; the run keeps its
    // text and falls back to its style.
    if (grpprl.size() > 255) grpprl.resize(0);
    w.Chpx.Add(w.RunStart, w.Fc(), grpprl);
    w.RunStart = w.Fc();
}

void WwWriteSpecialRun(TDocWriteState& w, char16_t unit, int32_t extra)
{
    // The first flush keeps the text before the character out of its run, and the second ends the
    // run after this one character, so the flags reach nothing else.
    WwFlushRun(w);
    WwWriteChar(w, unit);
    const int32_t saved = w.ExtraSprmFlags;
    w.ExtraSprmFlags = extra;
    WwFlushRun(w);
    w.ExtraSprmFlags = saved;
}

namespace {

void SetCharFormat(TDocWriteState& w, int prop, int32_t value)
{
    // Setting a value already in force does not split the run.
    if (w.CharFormat[prop] == value) return;
    WwFlushRun(w);
    w.CharFormat[prop] = value;
}

void UseStyleOf(TDocWriteState& w, const TPar& par)
{
    const int32_t style = GetParAttr(par.Format, ppStyle);
    // The resolved formats are kept while the style stays the same. The flush below must come
    // before they change, because WwFlushRun compares the pending run with them.
    if (style == w.StyleOfGroup) return;
    WwFlushRun(w);
    w.StyleOfGroup = style;
    TStyleList* styles = w.Doc->StyleList;
    if (styles && style >= 0 && style < styles->Count()) {
        ResolveStyleFormats(*styles->Style(style), &w.StyleCharFormat, &w.StyleParFormat, 0);
    } else {
        w.StyleCharFormat = DefaultCharFormat;
        w.StyleParFormat = DefaultParFormat;
    }
}

// One paragraph from its start offset to its end offset (characters, end exclusive).
void WritePar(TDocWriteState& w, int32_t index, int32_t startOffset, int32_t endOffset, bool lastOfRange)
{
    TPar* par = w.Doc->Par(index);
    // Normalizing comes before the length and the data pointer are read, so both describe the
    // content as it will be written.
    par->Normalize();
    const int32_t len = par->Length;
    // The end is limited first and the start then against it, so 0 <= start <= end <= length
    // holds. Offsets count characters, not bytes, and property codes do not count.
    endOffset = std::clamp(endOffset, 0, len);
    startOffset = std::clamp(startOffset, 0, endOffset);
    const bool whole = startOffset == 0 && endOffset == len;
    UseStyleOf(w, *par);
    if (startOffset == 0 && w.Story == stMain) WwAddCollapsedBookmark(w, index);
    const uint8_t* d = par->Content.Data();
    const int32_t n = par->Content.Length();
    TCharFormat fmt = DefaultCharFormat;
    int32_t ci = 0;
    int32_t i = 0;
    // Properties in force at the start offset.
    while (i + 1 < n) {
        // Properties before the start are applied without being written. For "ab", a bold code and
        // "c" with a start of 2, the code is still taken in, and the loop stops at "c". A marker
        // at the start also stops it, so the loop below writes it.
        if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
            const uint8_t code = TPar::CodeOf(d + i);
            if (code < CharPropCount) {
                fmt[code] = TPar::ArgOf(d + i);
            } else if (TPar::IsCharCode(code) || code == icMarkStart || code == icMarkEnd) {
                if (ci >= startOffset) break;
                if (TPar::IsCharCode(code)) ++ci;
            }
            i += InlineCodeSize;
        } else {
            if (ci >= startOffset) break;
            ++ci;
            i += 2;
        }
    }
    for (int k = 0; k < CharPropCount; ++k) SetCharFormat(w, k, fmt[k]);
    bool rowEnd = false, cellEnd = false;
    int32_t markFc = -1;   // FC after the paragraph's own mark
    // The program's data go before the range's last paragraph mark.
    bool dataPending = lastOfRange && w.Story == stMain && !w.WritingSubStories;
    auto beforeMark = [&] {
        // Runs at most once: before the first mark of the range's last paragraph, or after the
        // loop if the range stops short of a mark.
        if (!dataPending) return;
        dataPending = false;
        WwWritePictureBullets(w);
    };
    // A paragraph, cell or row mark; what follows it starts at the new position.
    auto writeMark = [&](char16_t mark) {
        beforeMark();
        WwWriteChar(w, mark);
        markFc = w.Fc();
    };
    while (i + 1 < n) {
        const bool isCode = TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n;
        if (!isCode) {
            if (ci >= endOffset) break;
            int32_t k = i;
            int32_t count = 0;
            // Characters up to the next code or the end offset are written in one go, since the
            // format cannot change between them.
            while (k + 1 < n && ci + count < endOffset && !(TPar::IsCodeAt(d + k) && k + InlineCodeSize <= n)) {
                k += 2;
                ++count;
            }
            WwWriteStreamText(w, d + i, count);
            ci += count;
            i = k;
            continue;
        }
        const uint8_t code = TPar::CodeOf(d + i);
        const int32_t arg = TPar::ArgOf(d + i);
        // At the end offset only end marks still pass, so a field whose last character is the last
        // of the range gets its end written.
        if (ci >= endOffset && code != icMarkEnd) break;
        i += InlineCodeSize;
        if (code < CharPropCount) {
            SetCharFormat(w, code, arg);
            continue;
        }
        if (TPar::IsCharCode(code)) ++ci;
        switch (code) {
        case icSpecial:
            switch (arg) {
            case scParMark: writeMark(0x0D); break;
            case scColumnBreak: WwWriteChar(w, 0x0E); break;
            case scLineBreak: WwWriteChar(w, 0x0B); break;
            case scPageBreak: WwWriteChar(w, 0x0C); break;
            case scTab: WwWriteChar(w, 0x09); break;
            case scNoBreakSpace: WwWriteChar(w, 0xA0); break;
            case scNoBreakHyphen: WwWriteChar(w, 0x1E); break;
            case scOptHyphen: WwWriteChar(w, 0x1F); break;
            case scNoteRef: WwWriteSpecialRun(w, 0x02, wxSpec); break;
            default: WwWriteChar(w, 0x07); break;
            }
            break;
        case icSectionEnd:
            // The last section's end is the document's final paragraph mark.
            writeMark(lastOfRange ? 0x0D : 0x0C);
            // Cp is read after the mark, so the section's limit lies just behind it. No entry is
            // added here for the last section.
            if (!lastOfRange) w.Sections.push_back({w.Cp(), SectionOfHandle(arg)});
            break;
        case icCellEnd:
            writeMark(0x07);
            cellEnd = true;
            break;
        case icRowEnd:
            writeMark(0x07);
            rowEnd = true;
            break;
        case icObject: WwWriteInlinePicture(w, arg); break;
        case icMarkStart:
        case icMarkEnd: {
            const TField* f = FieldOfHandle(arg);
            if (f && f->Kind == mkDropCap) {
                // Drop cap marks are not written as markers. Only the end mark acts, and only if
                // the paragraph is written from its start and carries the flag.
                if (code == icMarkEnd && startOffset == 0 && (par->Flags & pfDropCap)) WwWriteDropCapEnd(w, index);
                break;
            }
            WwWriteMarker(w, code, arg, index);
            break;
        }
        default: break;
        }
    }
    beforeMark();
    if (lastOfRange) {
        // Gives the position of the mark itself, or the current one if there was no mark. With
        // CharSize 1 and markFc 0x60A, 10 >> 1 is 5, less 1 is 4.
        if (w.Story == stMain && !w.WritingSubStories)
            WwAddDataBookmarks(w, markFc >= 0 ? ((markFc - 0x600) >> w.CharSize) - 1 : w.Cp());
        WwCloseOpenMarkers(w);
    }
    // A range that ends inside a paragraph has not reached its mark, so one is supplied to make
    // the text a complete paragraph.
    if (!whole && endOffset < len && markFc < 0) {
        WwWriteChar(w, 0x0D);
        markFc = w.Fc();
    }
    if (markFc < 0) markFc = w.Fc();
    // Field ends after the mark belong to the next paragraph.
    WwEndParagraph(w, index, rowEnd, markFc);
    // The last paragraph has no next one to take field ends written after its mark, so these get a
    // paragraph of their own.
    if (w.Fc() > markFc && lastOfRange) {
        WwWriteChar(w, 0x0D);
        WwEndParagraph(w, index, false, w.Fc());
    }
    ++w.S.ParCounter;
    if (w.Story == stMain) UpdateSaveProgress(w.S);
    // What follows applies only to the end of the main text; notes, headers and text boxes stop
    // here.
    if (!lastOfRange || w.Story != stMain || w.WritingSubStories) return;
    TDoc& doc = *w.Doc;
    if (cellEnd && w.S.TablesWithStructure && !(w.S.Options.Flags & sfNoRowClose) && !ProgramState().ClipboardCopyRunning) {
        // A range ending in a cell closes its row, then the text goes on outside the table.
        TDocRange row;
        GetRowRange(doc, index, row);
        if (row.End.Par > index && IsRowEndMark(doc, row.End.Par)) {
            // The row end is written with lastOfRange false, so this inner call returns above and
            // cannot close the row again. The end offset of 2 is cut to the paragraph's length.
            WritePar(w, row.End.Par, 0, 2, false);
            WwWriteFinalParMark(w, doc.StoryLastParagraph(stMain));
        }
    } else if (RtfWriterHooks.ClipLibraryCopyRunning() && endOffset == len) {
        WwWriteFinalParMark(w, index);
    }
}

}

void WwWriteRange(TDocWriteState& w, const TDocRange& range)
{
    const int32_t count = w.Doc->ParCount();
    if (count == 0) return;
    const int32_t first = std::clamp(range.Start.Par, 0, count - 1);
    const int32_t last = std::clamp(range.End.Par, first, count - 1);
    // Text box text is written with its box in the text box story; without
    // markers the box is not written, so its text stays here.
    const bool boxesApart = !(w.S.Options.Flags & sfNoMarkers);
    auto after = [&](int32_t q) { return (boxesApart ? std::max(q, LastShapeTextAfter(*w.Doc, q)) : q) + 1; };
    for (int32_t p = first, next = 0; p <= last; p = next) {
        // If LastShapeTextAfter gives 7 for paragraph 5, next is 8 and paragraphs 6 and 7 are
        // passed over.
        next = after(p);
        const int32_t start = p == first ? range.Start.Offset : 0;
        const int32_t end = p == last ? range.End.Offset : w.Doc->Par(p)->Length;
        // The last paragraph written is known by next > last, not p == last, because shape text
        // may fill the end of the range and be skipped.
        WritePar(w, p, start, end, next > last);
    }
    WwFlushRun(w);
}

void WwWriteFinalParMark(TDocWriteState& w, int32_t par)
{
    // Without a paragraph to copy from, the mark gets a property list of just two zero bytes, and
    // ParStart moves on so that paragraph runs stay contiguous.
    if (par < 0 || par >= w.Doc->ParCount()) {
        WwFlushRun(w);
        WwWriteChar(w, 0x0D);
        WwFlushRun(w);
        TWwBuf papx;
        WwPut16(papx, 0);
        w.Papx.Add(w.ParStart, w.Fc(), papx);
        w.ParStart = w.Fc();
        return;
    }
    TPar* p = w.Doc->Par(par);
    UseStyleOf(w, *p);
    // The mark takes the format in force at the paragraph's end: codes are applied in order, so
    // the last value of each property wins.
    TCharFormat end = DefaultCharFormat;
    const uint8_t* d = p->Content.Data();
    for (int32_t i = 0; i + 1 < p->Content.Length();) {
        if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= p->Content.Length()) {
            if (TPar::CodeOf(d + i) < CharPropCount) end[TPar::CodeOf(d + i)] = TPar::ArgOf(d + i);
            i += InlineCodeSize;
        } else {
            i += 2;
        }
    }
    for (int k = 0; k < CharPropCount; ++k) SetCharFormat(w, k, end[k]);
    WwWriteChar(w, 0x0D);
    WwFlushRun(w);
    WwEndParagraph(w, par, false, w.Fc());
}

// ---- entry ---------------------------------------------------------------------------------

namespace {

void FillFibDefaults(TDocWriteState& w)
{
    // The 16-bit fields of fixed value: (offset, value).
    static constexpr std::pair<size_t, uint32_t> Fixed16[] = {
        {0, 0xA5EC}, {2, 0x00C1},   {6, 0x0409}, {10, 0x1200},   {12, 0x0065}, {32, 14},
        {62, 22},    {152, 0x00A4}, {1018, 2},   {1020, 0x00D9}, {1466, 2},    {1468, 0x010C}};
    for (const auto& [at, value] : Fixed16)
        WwSet16(w.Fib, at, value);
    // This is where the text starts, right behind the FIB; WriteAll stores its end at offset 28.
    WwSet32(w.Fib, 24, 0x600);
}

void WritePieceTable(TDocWriteState& w, int32_t totalCp)
{
    const int32_t at = int32_t(w.Table.size());
    WwPut8(w.Table, 2);
    // The text is a single piece: two character positions of 4 bytes and one descriptor of 8, 16
    // bytes in all.
    WwPut32(w.Table, 12 + 4);
    WwPut32(w.Table, 0);
    WwPut32(w.Table, uint32_t(totalCp));
    WwPut16(w.Table, 0);
    // For one-byte text the offset is doubled and bit 30 set, so 0x600 becomes 0x40000C00;
    // two-byte text uses the plain offset.
    WwPut32(w.Table, w.CharSize == 0 ? (0x600u * 2) | 0x40000000u : 0x600u);
    WwPut16(w.Table, 0);
    w.SetFibPair(33, at, int32_t(w.Table.size()) - at);
}

void WriteLvcPage(TDocWriteState& w, int32_t endFc)
{
    w.Word.resize((w.Word.size() + 511) & ~size_t(511), 0);
    const uint32_t page = uint32_t(w.Word.size() / 512);
    TWwBuf p(512, 0);
    WwSet32(p, 0, 0x600);
    WwSet32(p, 4, uint32_t(endFc));
    // 0xFE is half of 508, where the bytes of the page's only run begin, and the final byte is the
    // run count, as in the pages that Finish builds.
    p[8] = 0xFE;
    p[508] = 2, p[509] = 1, p[510] = 1, p[511] = 1;
    w.Word.insert(w.Word.end(), p.begin(), p.end());
    const int32_t at = int32_t(w.Table.size());
    WwPut32(w.Table, 0x600);
    WwPut32(w.Table, uint32_t(endFc));
    WwPut32(w.Table, page);
    w.SetFibPair(86, at, int32_t(w.Table.size()) - at);
    WwSet32(w.Fib, 140, 1);
}

// Rounds up to a multiple of 512: 513 becomes 1024, while 0 and 512 stay.
void PadTable(TDocWriteState& w) { w.Table.resize((w.Table.size() + 511) & ~size_t(511), 0); }

void WriteStories(TDocWriteState& w)
{
    const TDocRange& range = w.S.Options.Range;
    w.Story = stMain;
    w.StoryStartCp = 0;
    WwWriteRange(w, range);
    w.StoryLength[stMain] = w.Cp();
    // While this is set, WritePar leaves out the steps that belong to the end of the main text.
    w.WritingSubStories = true;
    // The FIB holds only the lengths, so a reader finds a story by adding up those before it. The
    // order of these calls must therefore stay main text, footnotes, headers, endnotes, text
    // boxes.
    WwWriteNoteStory(w, stFootnotes);
    WwWriteHeaderStory(w);
    WwWriteNoteStory(w, stEndnotes);
    WwWriteTextBoxStory(w);
    w.WritingSubStories = false;
    const int32_t ccpText = w.StoryLength[stMain];
    const int32_t ccpFtn = w.StoryLength[stFootnotes], ccpHdd = w.StoryLength[stHeaders], ccpEdn = w.StoryLength[stEndnotes];
    const int32_t ccpTxbx = w.StoryLength[WwStoryTextBoxes];
    if (ccpFtn + ccpHdd + ccpEdn + ccpTxbx > 0) {
        w.Story = stMain;
        const int32_t count = w.Doc->ParCount();
        // If another story has text, one more mark closes the whole and is counted in none of the
        // lengths. In a document without paragraphs the index comes out as 0, and
        // WwWriteFinalParMark writes its bare mark.
        WwWriteFinalParMark(w, std::clamp(range.End.Par, 0, std::max(0, count - 1)));
    }
    WwFlushRun(w);
    WwSet32(w.Fib, 76, uint32_t(ccpText));
    WwSet32(w.Fib, 80, uint32_t(ccpFtn));
    WwSet32(w.Fib, 84, uint32_t(ccpHdd));
    WwSet32(w.Fib, 96, uint32_t(ccpEdn));
    WwSet32(w.Fib, 100, uint32_t(ccpTxbx));
}

void WriteAll(TDocWriteState& w)
{
    FillFibDefaults(w);
    RebuildFieldIndex(*w.Doc);
    UpdateSectionRanges(*w.Doc);
    // The width is settled before any text is written and holds for all stories, because the piece
    // table describes them as one piece.
    w.CharSize = TextFitsCompressed(w.Doc) && InstructionsFitCompressed(w.Doc) ? 0 : 1;
    WwAssignFontNumbers(w);
    WwCollectLists(w);
    WwCollectPictureBullets(w);
    WwAssignStyleNumbers(w);
    PadTable(w);
    WwWriteStyleSheet(w);
    WriteStories(w);
    // Both positions are taken now, since the pages added later make the same stream longer. The
    // total includes the closing mark, if there is one.
    const int32_t textEnd = w.Fc();
    const int32_t totalCp = w.Cp();
    WwSet32(w.Fib, 28, uint32_t(textEnd));
    WwWriteShapePlcs(w);
    WwWriteDrawings(w);
    WwWriteSectionTable(w);
    // Bin tables.
    {
        // The pages go into the text stream and their index into the table stream, so the index's
        // start is noted before WritePages adds to it.
        const int32_t at = int32_t(w.Table.size());
        const int32_t pages = w.Chpx.WritePages(w.Word, w.Table);
        w.SetFibPair(12, at, int32_t(w.Table.size()) - at);
        WwSet32(w.Fib, 116, uint32_t(pages));
    }
    {
        const int32_t at = int32_t(w.Table.size());
        const int32_t pages = w.Papx.WritePages(w.Word, w.Table);
        w.SetFibPair(13, at, int32_t(w.Table.size()) - at);
        WwSet32(w.Fib, 128, uint32_t(pages));
    }
    WriteLvcPage(w, textEnd);
    WwWriteNotePlcs(w);
    WwWriteBookmarkTables(w);
    WwWriteFieldPlcs(w);
    WwWriteListTables(w);
    WritePieceTable(w, totalCp);
    WwWriteFontTable(w);
    WwWriteDop(w);
    WwWriteAssoc(w);
    if (w.HasPic) WwSet16(w.Fib, 10, 0x1200 | 0x0008);
    // Some readers take a WordDocument stream below the mini-stream cutoff for no document.
    if (w.Word.size() < 4096) w.Word.resize(4096, 0);
    // The stream's length is stored after the last padding, and the FIB is copied in last because
    // the steps above keep filling in its fields.
    WwSet32(w.Fib, 64, uint32_t(w.Word.size()));
    std::memcpy(w.Word.data(), w.Fib.data(), w.Fib.size());
}

}

uint8_t WriteDoc(TDocSaver& saver)
{
    std::vector<uint8_t> file;
    // All streams are built in memory first, so an exception here returns 2 before a byte has gone
    // to the saver.
    try {
        TDocWriteState w(saver);
        WriteAll(w);
        CompoundFileWriter cf;
        cf.AddStream(u"WordDocument", w.Word.data(), w.Word.size());
        cf.AddStream(u"1Table", w.Table.data(), w.Table.size());
        if (!w.Data.empty()) cf.AddStream(u"Data", w.Data.data(), w.Data.size());
        const std::vector<uint8_t> summary = WwSummaryInformation(w);
        const std::vector<uint8_t> docSummary = WwDocSummaryInformation(w);
        cf.AddStream(u"\x0005SummaryInformation", summary.data(), summary.size());
        // The literal is split because D is a hex digit: written in one piece, the escape would
        // take it in and give the character 0x5D.
        cf.AddStream(u"\x0005" u"DocumentSummaryInformation", docSummary.data(), docSummary.size());
        file = cf.Build();
    } catch (const std::exception&) {
        return 2;
    }
    WriteBytes(saver, file.data(), file.size());
    return 0;
}

// The save code reaches WriteDoc through this hook, so registration has to come before the first
// save that uses it.
void RegisterDocWriter() { DocIOHooks.WriteDoc = WriteDoc; }
