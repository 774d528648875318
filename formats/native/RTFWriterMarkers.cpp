// RTF writer: fields, bookmarks, notes, the list table and encrypted documents.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "formats/native/DocSaver.h"
#include "formats/native/Encrypt.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/RTFWriterState.h"
#include "foundation/Lists.h"

namespace {

// Byte offset of a marker code in a paragraph's stream, -1 when absent.
int32_t FindMarkerByte(const TPar& par, uint8_t code, int32_t handle)
{
    // The stream is read in two-byte units. A code takes InlineCodeSize bytes and is stepped over
    // whole, so its argument bytes are never taken for another code. Both code and handle must
    // match, because a start and an end mark can carry the same handle.
    const uint8_t* d = par.Content.Data();
    const int32_t n = par.Content.Length();
    for (int32_t i = 0; i + 1 < n;) {
        if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
            if (TPar::CodeOf(d + i) == code && TPar::ArgOf(d + i) == handle) return i;
            i += InlineCodeSize;
        } else {
            i += 2;
        }
    }
    return -1;
}

// The format of the first character after the byte offset.
void FormatAfter(const TPar& par, int32_t byte, TCharFormat& f)
{
    const uint8_t* d = par.Content.Data();
    const int32_t n = par.Content.Length();
    // Follows the unbroken run of codes at the offset. Property codes overwrite entries of f and
    // marker codes are passed over; text or any other code ends the run. The caller must fill f
    // with the format in effect before the offset, since only properties named in the run change.
    for (int32_t i = byte; i + InlineCodeSize <= n && TPar::IsCodeAt(d + i);) {
        uint8_t code = TPar::CodeOf(d + i);
        if (code < CharPropCount) f[code] = TPar::ArgOf(d + i);
        else if (!TPar::IsMarkerCode(code)) break;
        i += InlineCodeSize;
    }
}

bool IsDateField(int type) { return type == 21 || type == 22 || type == 23 || type == 31 || type == 32; }

bool IsEndnote(const TField* f)
{
    // The note kind may be recorded on either half of the reference and note pair, so both are
    // asked.
    return f->NoteKind == ntEndnote || (f->Partner && f->Partner->NoteKind == ntEndnote);
}

void WriteFieldStart(TRtfWriteState& w, TField* f, int32_t parIndex)
{
    TDoc& doc = *w.Doc;
    TPar* par = doc.Par(parIndex);
    int32_t byte = FindMarkerByte(*par, icMarkStart, f->Handle);
    TCharFormat start;
    // A start mark that is not found in the paragraph falls back to the format at the paragraph's
    // first byte.
    RtfCharFormatBefore(*par, byte < 0 ? 0 : byte, start);
    // Brings the output to the format before the field first, so that the state pushed next is the
    // one a reader returns to when the outer group closes.
    RtfWriteCharDiff(w, start);
    w.StateStack.push_back({w.CharState, w.Charset, w.ParState});
    w.Raw("{");
    TCharFormat result = start;
    // The result takes the properties set directly after the start mark, while the instruction
    // keeps the format before it.
    if (byte >= 0) FormatAfter(*par, byte + InlineCodeSize, result);
    RtfWriteCharDiff(w, result, 1);
    w.Raw("{");
    w.Word(kw_field);
    w.OpenDestination(kw_fldinst);
    w.Raw("{");
    // The font is named in the instruction group and again in the result group, because each is a
    // group of its own and the first setting ends with its brace.
    w.Number(kw_f, w.FontNumber(start[cpFont], w.Charset));
    if (IsDateField(f->FieldType) && result[cpLanguage] != start[cpLanguage]) w.Number(kw_lang, result[cpLanguage]);
    // The first space only ends the \f or \lang word; the second belongs to the instruction text.
    w.Raw("  ");
    w.EscapedText(f->Text);
    w.Raw(" }}");
    w.OpenWord(kw_fldrslt);
    // Four groups stay open from here: the outer one, \field, \fldrslt and this one. WriteFieldEnd
    // closes them with its four braces.
    w.Raw("{");
    w.Number(kw_f, w.FontNumber(result[cpFont], w.Charset));
    if (f->FieldType == ftSymbol) w.InSymbolResult = true;
}

void WriteFieldEnd(TRtfWriteState& w, TField* f, int32_t parIndex, int32_t charIndex)
{
    TDoc& doc = *w.Doc;
    w.InSymbolResult = false;
    w.Raw("}}}}");
    if (w.StateStack.empty()) return;
    TRtfSavedWriteState saved = w.StateStack.back();
    w.StateStack.pop_back();
    w.Charset = saved.Charset;
    // The closing braces put the reader back to the saved format, while CharState still holds what
    // applies to the text that follows. Only the differences are written: if the group began
    // without bold and bold is on now, bold alone is set again.
    for (int i = 0; i < CharPropCount; ++i)
        if (w.CharState[i] != saved.Char[i]) RtfWriteCharProperty(w, i, w.CharState[i]);
    // RtfCloseOpenMarkers passes -1 for the paragraph; the one being written then stands in.
    int32_t current = parIndex >= 0 ? parIndex : w.CurrentPar;
    if (current < 0 || current >= doc.ParCount()) return;
    // An end mark at or past the paragraph's Length is followed by the next paragraph, so that
    // paragraph's format is the one to set up.
    if (parIndex >= 0 && charIndex >= doc.Par(parIndex)->Length && parIndex + 1 < doc.ParCount()) ++current;
    const TParFormat& now = doc.Par(current)->Format;
    // Paragraph properties fall back with the group too, so the difference is taken from the saved
    // format and not from the last one written.
    RtfWriteParFormat(w, now, saved.Par);
    w.ParState = now;
    const int32_t startPar = f->Range.Start.Par;
    if (startPar < current && doc.StoryOfParagraph(current) == stMain) {
        // SectionOfParagraph and FirstPar are used just below, so the section ranges are brought
        // up to date first.
        UpdateSectionRanges(doc);
        TSection* sec = SectionOfParagraph(doc, current);
        TSection* startSec = SectionOfParagraph(doc, startPar);
        // Holds when the field starts before the section it ends in. That section's properties are
        // then written again after the group, with the break kind taken from the section where the
        // field starts.
        if (sec && startSec && sec != startSec && sec->FirstPar > startPar) {
            w.Word(kw_sectd);
            RtfWriteSectionProps(w, *sec);
            RtfWriteSectionBreakKind(w, *startSec);
        }
    }
}

// The reference's formatting stays inside its group: a reader that does not know
// \nosupersub would otherwise keep the superscript for the rest of the text.
void OpenNoteGroup(TRtfWriteState& w, TField* f)
{
    // The state is recorded before the brace, so it is what the reader has again after the
    // matching closing brace.
    w.NoteGroups.push_back({f, w.CharState, w.Charset});
    w.Raw("{");
}

void CloseNoteGroup(TRtfWriteState& w, TField* f, const TPar* par = nullptr)
{
    auto it = std::find_if(w.NoteGroups.begin(), w.NoteGroups.end(),
                           [f](const TRtfNoteGroup& g) { return g.Marker == f; });
    // A group already closed along with an outer one is no longer listed. Returning here keeps its
    // later end mark from writing a second brace.
    if (it == w.NoteGroups.end()) return;
    // What the text after the mark has: a property set inside the mark and not set back
    // goes on after the group.
    TCharFormat after = w.CharState;
    if (par && w.MarkerEndByte >= 0) FormatAfter(*par, w.MarkerEndByte, after);
    // Groups opened inside this one close first, so that the braces nest.
    while (!w.NoteGroups.empty()) {
        TRtfNoteGroup g = w.NoteGroups.back();
        w.NoteGroups.pop_back();
        w.Raw("}");
        // The state follows the reader, which drops the group's formatting at the brace. With
        // groups A and B open, closing A writes two braces and ends in the state saved for A.
        w.CharState = g.Char;
        w.Charset = g.Charset;
        if (g.Marker == f) break;
    }
    if (par) RtfWriteCharDiff(w, after);
}

void CloseMarker(TRtfWriteState& w, TField* f, int32_t parIndex, int32_t charIndex)
{
    switch (f->Kind) {
    case mkField: WriteFieldEnd(w, f, parIndex, charIndex); break;
    case mkBookmark:
        if (!(f->Flags & mfHiddenBookmark)) w.DestinationText(kw_bkmkend, f->Text);
        break;
    case mkNoteRef:
    case mkNoteMark: {
        // The note text is written before the reference's group closes, so it lies inside that
        // group right after the reference mark. RtfWriteNote clears PendingNote, so a note already
        // written is not repeated here.
        if (f->Kind == mkNoteRef && w.PendingNote) RtfWriteNote(w);
        TDoc& doc = *w.Doc;
        CloseNoteGroup(w, f, parIndex >= 0 && parIndex < doc.ParCount() ? doc.Par(parIndex) : nullptr);
        break;
    }
    default: break;
    }
}

}

void RtfWriteMarker(TRtfWriteState& w, uint8_t code, int32_t handle, int32_t par, int32_t charIndex)
{
    if (w.S.Options.Flags & sfNoMarkers) return;
    TField* f = FieldOfHandle(handle);
    if (!f) return;
    TDoc& doc = *w.Doc;
    if (code == icMarkEnd) {
        auto it = std::find(w.OpenMarkers.begin(), w.OpenMarkers.end(), f);
        // An end mark whose start was not written, for instance because output began inside the
        // marked range, is dropped; it would otherwise close a group that was never opened.
        if (it == w.OpenMarkers.end()) return;
        w.OpenMarkers.erase(it);
        CloseMarker(w, f, par, charIndex);
        return;
    }
    switch (f->Kind) {
    case mkField: WriteFieldStart(w, f, par); break;
    case mkBookmark:
        if (!(f->Flags & mfHiddenBookmark)) w.DestinationText(kw_bkmkstart, f->Text);
        break;
    case mkNoteRef:
        w.CurrentNote = f;
        OpenNoteGroup(w, f);
        // The style number is DefaultFontStyle plus 1 for footnotes and plus 2 for endnotes. The
        // note mark case below uses the same numbers, so reference and mark share a style.
        w.Number(kw_cs, w.DefaultFontStyle + (IsEndnote(f) ? 2 : 1));
        w.PendingNote = true;
        break;
    case mkNoteMark: {
        int story = doc.StoryOfParagraph(par);
        // Outside the note stories no group is opened, yet the marker is still recorded below. Its
        // end is harmless, since CloseNoteGroup finds no entry and writes nothing.
        if (story != stFootnotes && story != stEndnotes) break;
        OpenNoteGroup(w, f);
        w.Number(kw_cs, w.DefaultFontStyle + (story == stFootnotes ? 1 : 2));
        break;
    }
    case mkShapeAnchor: RtfWriteShape(w, f->Shape, par); break;
    default: return;
    }
    w.OpenMarkers.push_back(f);
}

void RtfCloseOpenMarkers(TRtfWriteState& w)
{
    while (!w.OpenMarkers.empty()) {
        // The latest marker closes first, so the braces nest. It leaves the list before
        // CloseMarker runs, and the -1 tells that there is no position in a paragraph: note groups
        // then only restore the saved state.
        TField* f = w.OpenMarkers.back();
        w.OpenMarkers.pop_back();
        CloseMarker(w, f, -1, 0);
    }
}

void RtfWriteNote(TRtfWriteState& w)
{
    // Cleared before the note's text is written, so that a reference ending inside that text does
    // not start the same note again.
    w.PendingNote = false;
    TField* ref = w.CurrentNote;
    const TRtfStoryState saved = RtfBeginStoryGroup(w, kw_footnote, ref && IsEndnote(ref) ? kw_ftnalt : -1);
    // The text is found through the reference's partner. Without a partner or with a range outside
    // the document, the footnote group is still written, but empty.
    TField* body = ref ? ref->Partner : nullptr;
    const size_t outerGroups = w.NoteGroups.size();
    if (body) {
        TDocRange r = GetFieldRange(*w.Doc, *body);
        if (r.Start.Par >= 0 && r.End.Par < w.Doc->ParCount() && r.Start.Par <= r.End.Par) {
            RtfWriteStoryRange(w, r.Start.Par, r.End.Par, true);
            TCharFormat end;
            // The end character's format is set explicitly, because the story is written without
            // its final mark.
            RtfCharFormatOfChar(*w.Doc->Par(r.End.Par), r.End.Offset, end);
            RtfWriteCharDiff(w, end);
        }
    }
    // A mark left open in the note closes inside the note's group.
    while (w.NoteGroups.size() > outerGroups) CloseNoteGroup(w, w.NoteGroups.back().Marker);
    RtfEndStoryGroup(w, saved);
}

// ---- list table ----------------------------------------------------------------------------

namespace {

void WriteLevelText(TRtfWriteState& w, const std::u16string& text)
{
    w.OpenWord(kw_leveltext);
    w.Raw(" ");
    // The text is preceded by its length as one byte, and characters below 32 go out as hex bytes
    // because they stand for level numbers. The three characters "(", 0, ")" give \'03(\'00).
    w.HexByte(uint8_t(std::min<size_t>(text.size(), 255)));
    for (char16_t c : text) {
        if (c < 32) w.HexByte(uint8_t(c));
        else if (c >= 128) w.Unicode(c);
        else w.TextChar(char(c));
    }
    w.Raw(";}");
    w.OpenWord(kw_levelnumbers);
    for (char b : BuildLevelNumbers(text)) w.HexByte(uint8_t(b));
    w.Raw(";}");
}

void WriteLevel(TRtfWriteState& w, const TListLevel& level, int32_t pictureIndex)
{
    w.OpenWord(kw_listlevel);
    w.Number(kw_levelstartat, level.Start);
    w.Number(kw_levelnfc, level.NumberStyle);
    if (pictureIndex >= 0) w.Number(kw_levelpicture, pictureIndex);
    w.Number(kw_leveljc, level.Alignment);
    const bool compact = w.Compact;
    // Compact output is switched off for the level text only and then put back.
    w.Compact = false;
    WriteLevelText(w, level.LevelText);
    w.Compact = compact;
    w.Number(kw_levelfollow, level.Follow);
    if (level.NoRestart) w.Word(kw_levelnorestart);
    if (level.Legal) w.Word(kw_levellegal);
    // The number's formatting ends with the level's group, so CharState is put back as if it had
    // not been written. Undefined properties are left out.
    const TCharFormat saved = w.CharState;
    for (int k = 0; k < CharPropCount; ++k)
        if (level.NumberFormat[k] != PropUndefined) RtfWriteCharProperty(w, k, level.NumberFormat[k]);
    w.CharState = saved;
    TParFormat f = level.ParFormat;
    // Undefined properties take the default, so the difference below contains only what the level
    // sets itself.
    FillUndefinedParProps(f, DefaultParFormat);
    RtfWriteParDiff(w, f, DefaultParFormat);
    w.Raw("}");
}

}

void RtfWriteListTable(TRtfWriteState& w)
{
    w.InListTable = true;
    w.OpenDestination(kw_listtable);
    std::vector<int32_t> pictures;
    // Pictures are collected list by list and level by level, the same order in which the loop
    // below counts pictureIndex. The two must stay in step: with bullets on levels 0 and 2 of the
    // first list and level 0 of the second, the indexes are 0, 1 and 2.
    for (TAutoList* list : w.UsedLists)
        for (int l = 0; l < list->UsedLevelCount(); ++l)
            if (list->Levels[l].PictureBullet) pictures.push_back(list->Levels[l].PictureBullet);
    if (!pictures.empty()) {
        w.OpenDestination(kw_listpicture);
        const bool native = w.NativePictures;
        w.NativePictures = true;
        for (int32_t shape : pictures) {
            w.OpenDestination(kw_shppict);
            RtfWritePicture(w, shape);
            w.Raw("}");
        }
        w.NativePictures = native;
        w.Raw("}");
    }
    int32_t pictureIndex = 0;
    for (size_t n = 0; n < w.UsedLists.size(); ++n) {
        TAutoList* list = w.UsedLists[n];
        w.OpenWord(kw_list);
        if (list->IsSimple()) w.Word(kw_listsimple);
        for (int l = 0; l < list->UsedLevelCount(); ++l) {
            const TListLevel& level = list->Levels[l];
            WriteLevel(w, level, level.PictureBullet ? pictureIndex++ : -1);
        }
        // Ids start at 65536 for the first list. The override table must use the same formula,
        // since the id is what ties \ls 1 to that list.
        w.Number(kw_listid, int64_t(n) + 1 + 65535);
        w.Raw("}");
    }
    // The first brace closes the list table; the override table is a destination next to it, not
    // inside it.
    w.Raw("}{\\*");
    w.Word(kw_listoverridetable);
    for (size_t n = 0; n < w.UsedLists.size(); ++n) {
        w.OpenWord(kw_listoverride);
        w.Number(kw_listid, int64_t(n) + 1 + 65535);
        w.Number(kw_listoverridecount, 0);
        w.Number(kw_ls, int64_t(n) + 1);
        w.Raw("}");
    }
    w.Raw("}");
    w.InListTable = false;
}

// ---- encrypted documents -------------------------------------------------------------------

void RtfWriteEncryptedHeader(TRtfWriteState& w)
{
    uint8_t header[EncryptedHeaderSize];
    BuildEncryptedHeader(w.S, header);
    // The header goes straight to the saver, so staged output has to leave first or it would land
    // behind the header.
    w.Flush();
    WriteBlock(w.S, header, EncryptedHeaderSize);
    std::memset(header, 0, sizeof header);
}

void RtfWriteEncryptedTrailer(TRtfWriteState& w)
{
    uint8_t trailer[16];
    GetEncryptionManager().MakeTrailer(trailer);
    // These bytes also bypass the staged output, so a caller must have flushed the document text
    // before calling.
    WriteBlock(w.S, trailer, 16);
    FlushOutput(w.S);
}
