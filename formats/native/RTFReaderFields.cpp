// Fields, bookmarks, index entries, drop caps, footnotes and endnotes.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "formats/native/DocLoader.h"
#include "formats/native/ParItems.h"
#include "formats/native/RTFReaderState.h"

namespace {


using TItem = TParItem;


// Plain text counts as a character; an inline code does only if IsCharCode accepts its kind.
// RemoveCode uses the same test, so this stays in step with TPar::Length.
bool IsCharItem(const TItem& it) { return !it.Code || TPar::IsCharCode(it.Kind); }

// Index of the last item that is a character, or -1.
int LastCharItem(const std::vector<TItem>& items)
{
    // The signed index lets the loop run down to -1 when the list is empty.
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (IsCharItem(items[size_t(i)]))
            return i;
    return -1;
}

// Deletes the first code that matches in both kind and argument. For field marks the argument is
// the field's handle, so other fields' marks stay in place. Without a match nothing changes.
void RemoveCode(TPar* par, uint8_t code, int32_t arg)
{
    for (const TItem& it : ParItems(par))
        if (it.Code && it.Kind == code && it.Arg == arg) {
            // The offsets in the item list hold only until the content changes, hence the return
            // after one deletion.
            par->Content.DeleteData(it.Offset, InlineCodeSize);
            // Length counts characters, not codes, so removing a mark or a format code must leave
            // it alone.
            if (TPar::IsCharCode(code)) --par->Length;
            par->ContentChanged();
            return;
        }
}

// Takes the field off the lists before freeing it, so that none of them keeps a dangling pointer.
// Callers remove its start mark from the paragraph first, because they need f->Handle for that.
void DropField(TField* f, TRtfState& s)
{
    s.L.Doc->Markers->Remove(f);
    s.L.OpenMarkers->Remove(f);
    if (s.L.DeferredMarkers) s.L.DeferredMarkers->Remove(f);
    delete f;
}

// The paragraph before the current one in the story being read, or null.
TPar* PreviousPar(TRtfState& s)
{
    int32_t i = CurParIndex(s.L);
    return i > 0 ? s.L.Doc->Paragraphs.At(i - 1) : nullptr;
}

// The user's default charset.
int32_t FontObjectOf(const std::u16string& name) { return RtfFontHandle(name, 1); }

// Folds A to Z only: "Intro" and "INTRO" become equal, while "É" and "é" stay different.
std::u16string FoldCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return out;
}

// A picture made the result of a hyperlink: the inline object just before
// the field start moves behind it. False when there is none.
bool TakeObjectIntoHyperlink(TPar* par)
{
    std::vector<TItem> items = ParItems(par);
    const int last = LastCharItem(items);
    if (last < 0 || !items[size_t(last)].Code || items[size_t(last)].Kind != icObject) return false;
    // A hyperlink's end mark behind the object means that the object already belongs to an earlier
    // link, so it is not taken a second time.
    for (size_t i = size_t(last) + 1; i < items.size(); ++i)
        if (items[i].Code && items[i].Kind == icMarkEnd) {
            TField* f = FieldOfHandle(items[i].Arg);
            if (f && f->Kind == mkField && f->FieldType == ftHyperlink) return false;
        }
    int32_t shape = items[size_t(last)].Arg;
    // The object is cut out and appended again with the same argument. As the field's start mark
    // was already in the paragraph, the object now stands behind it, inside the link.
    par->Content.DeleteData(items[size_t(last)].Offset, InlineCodeSize);
    --par->Length;
    par->AppendCode(icObject, shape);
    return true;
}

// Gathers the parts of one index entry until ReadRtfIndexEntry turns them into field switches.
// Once InReading is set, main text goes to Reading instead of Text.
struct TIndexEntry {
    std::u16string Text, Bookmark, CrossRef, Reading;
    bool Bold = false, Italic = false, InReading = false;
};

// Reads the rest of a group into out and calls itself for nested groups. The out argument refers
// to one of e's own strings, while the bold, italic and reading marks are set in e from whatever
// depth they occur at.
void CollectIndexText(std::u16string& out, TIndexEntry& e, TRtfState& s, int depth)
{
    while (!RtfGroupEnds(s)) {
        const uint8_t* p = s.L.Cur;
        uint8_t c = *p;
        if (c == '{') {
            // The depth limit bounds the recursion: a group opened at depth 16 is skipped whole.
            if (IsRtfStarGroup(p) || depth >= 16) {
                SkipRtfGroup(s);
                continue;
            }
            ++s.L.Cur;
            if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
                const uint8_t* at = s.L.Cur;
                // Only looks ahead. Unless the word is \rxe or \txe, Cur stays before it and the
                // nested call reads it as usual.
                ScanRtfControlWord(Mut(at + 1), s.L.BufEnd, s.Token);
                int32_t kw = FindRtfKeyword(s.Token);
                if (kw == kw_rxe || kw == kw_txe) {
                    // The extra 1 is the backslash, which the scan left out.
                    s.L.Cur += 1 + s.Token.end;
                    CollectIndexText(kw == kw_rxe ? e.Bookmark : e.CrossRef, e, s, depth + 1);
                    continue;
                }
            }
            // A group of any other kind writes to the same string, so text split up by formatting
            // groups is joined again.
            CollectIndexText(out, e, s, depth + 1);
            continue;
        }
        // The address comparison limits the switch to main text; bookmark and cross-reference text
        // keep their own strings even after \yxe.
        std::u16string& target = e.InReading && &out == &e.Text ? e.Reading : out;
        if (c == '\\' && s.L.BufEnd - p >= 2) {
            uint8_t d = p[1];
            if (RtfLetterClass[d]) {
                int32_t kw = ScanRtfWord(s);
                if (kw == kw_bxe) e.Bold = true;
                else if (kw == kw_ixe) e.Italic = true;
                else if (kw == kw_yxe) e.InReading = true;
                else if (kw == kw_u) {
                    target.push_back(char16_t(uint16_t(RtfTokenParameter(s.Token))));
                    SkipRtfUnicodeFallback(s);
                }
                continue;
            }
            if (d == '\'' && s.L.BufEnd - p >= 4) {
                // Two hex digits make one byte: \'e9 gives 14 << 4 | 9 = 233, which is then
                // converted to a wide character like a plain byte.
                target.push_back(RtfByteToWide(uint8_t((RtfHexValue[p[2]] & 15) << 4 | (RtfHexValue[p[3]] & 15)), s));
                s.L.Cur += 4;
                continue;
            }
            // Of the remaining control symbols only the colon, backslash and braces leave a
            // character; the others are passed over.
            s.L.Cur += 2;
            if (d == ':') target.push_back(u':');
            else if (d == '\\' || d == '{' || d == '}') target.push_back(char16_t(d));
            continue;
        }
        ++s.L.Cur;
        // Bytes below 32, such as line ends in the file, are layout and not text. Plain bytes are
        // no longer added once the string holds 4096 units.
        if (c >= 32 && target.size() < 4096) target.push_back(RtfByteToWide(c, s));
    }
}

// Appends a switch such as \r "range1" with a space before it. An empty text adds nothing, so the
// switch is left out altogether.
void AddQuotedSwitch(std::u16string& code, const char16_t* name, const std::u16string& text)
{
    if (text.empty()) return;
    code += u" ";
    code += name;
    code += u" \"";
    code += EscapeFieldArgument(text);
    code += u"\"";
}

}

// True both for a note inside the RTF and for RTF that is itself being pasted into a note.
bool RtfInNoteContext(const TRtfState& s) { return (s.Flags & rgNote) || (s.PasteTarget & ptNote); }

// Collects the instruction as plain text, begins the field from it and leaves the field in
// CurField, where the enclosing ReadRtfField picks it up after the group.
void ReadRtfFieldInstruction(TRtfState& s)
{
    // While the flag is set, \par, \cell, \row and \sect do nothing and \tab gives a literal tab
    // character. The old value is put back for a field nested in another instruction.
    const uint16_t saved = s.Flags & rgFieldInst;
    s.Flags |= rgFieldInst;
    std::u16string code;
    ReadRtfTextInto(&code, nullptr, s);
    s.Flags = uint16_t((s.Flags & ~rgFieldInst) | saved);
    TField* f = BeginField(s.L, code, 255, (s.Flags & rgHeader) != 0);
    s.CurField = f;
    // From here on, direct formatting that repeats the Hyperlink style is dropped. ReadRtfField
    // restores the flag when the field ends.
    if (f && f->FieldType == ftToc) s.Flags |= rgTocResult;
}

void ReadRtfField(TRtfState& s)
{
    // Fields nest, so the outer field is set aside; a null CurField after the body means that no
    // instruction started a field.
    TField* savedField = s.CurField;
    const uint16_t savedToc = s.Flags & rgTocResult;
    s.CurField = nullptr;
    TList* story = s.L.Doc->Paragraphs;
    const int parCount = story->Count();
    const int32_t chars = s.L.CurPar->Length;
    ReadRtfGroupBody(true, s);
    TField* f = s.CurField;
    if (f) {
        bool dropped = false;
        // The result is empty if neither the paragraph count nor the character count moved. Codes
        // that are not characters don't count as a result.
        const bool empty = s.L.Doc->Paragraphs == story && story->Count() == parCount && s.L.CurPar->Length == chars;
        if (empty) {
            switch (f->FieldType) {
            case ftXE: break;
            case ftSymbol: {
                std::u16string fontName;
                // The character comes from the instruction alone and is held between 32 and
                // 0xFFFF; a value of 5, for instance, becomes a space.
                int32_t ch = std::clamp(ParseSymbolInstruction(f->Text, fontName), 32, 0xFFFF);
                if (!fontName.empty()) s.L.CurPar->AppendCode(cpFont, FontObjectOf(fontName));
                AppendChar(s.L, char16_t(ch));
                // Returns to the running font, so that the symbol's font doesn't spread to the
                // text after the field.
                if (!fontName.empty()) s.L.CurPar->AppendCode(cpFont, s.Char[cpFont]);
                break;
            }
            case ftIncludePicture: AddRtfPlaceholderPicture(s); break;
            case 77: // PRIVATE
                // The mark has to go first: its handle is read from the field, which DropField
                // deletes.
                RemoveCode(s.L.CurPar, icMarkStart, f->Handle);
                DropField(f, s);
                dropped = true;
                break;
            case ftHyperlink:
                if (!TakeObjectIntoHyperlink(s.L.CurPar)) {
                    RemoveCode(s.L.CurPar, icMarkStart, f->Handle);
                    DropField(f, s);
                    dropped = true;
                }
                break;
            // Gives any other field without a result a visible character between its marks.
            default: AppendChar(s.L, u'?'); break;
            }
        }
        if (!dropped) {
            s.L.OpenMarkers->Remove(f);
            TPar* target = s.L.CurPar;
            // If the result ended with a paragraph end, the current paragraph is still empty. The
            // end mark then goes to the paragraph before, so the field doesn't reach into the new
            // one.
            if (target->Length == 0 && f->FieldType != ftXE && s.L.Doc->Paragraphs->Count() >= 2)
                if (TPar* prev = PreviousPar(s)) target = prev;
            target->AppendCode(icMarkEnd, f->Handle);
        }
    }
    // Puts back the outer state: a field nested in a table of contents leaves the flag on, the
    // table of contents itself turns it off.
    s.Flags = uint16_t((s.Flags & ~rgTocResult) | savedToc);
    s.CurField = savedField;
}

void ReadRtfBookmark(bool start, TRtfState& s)
{
    std::u16string name;
    // The name is read before any test, so the group's text is consumed even when the bookmark is
    // then ignored.
    ReadRtfTextInto(&name, nullptr, s);
    TDoc& doc = *s.L.Doc;
    if (start) {
        if ((s.Flags & rgHeader) || (s.PasteTarget & ptHeaderFooter) || name.empty()) return;
        // The names already in the document are gathered once, at the first bookmark start, so
        // that bookmarks read into a filled document can't repeat them.
        if (!s.BookmarkNamesMade) {
            for (int i = 0; i < doc.Markers->Count(); ++i) {
                TField* m = doc.Markers.At(i);
                if (m->Kind == mkBookmark) s.BookmarkNames.insert(FoldCase(m->Text));
            }
            s.BookmarkNamesMade = true;
        }
        if (!s.BookmarkNames.insert(FoldCase(name)).second) return;   // the first of a name counts
        TField* f = NewBookmarkField(name);
        doc.Markers->Add(f);
        s.L.OpenMarkers->Add(f);
        // The length before the mark is appended is the position of the first character the
        // bookmark will cover.
        SetDocPos(CurParIndex(s.L), s.L.CurPar->Length, f->Range.Start);
        s.L.CurPar->AppendCode(icMarkStart, f->Handle);
        doc.SetFlag(dfFieldIndexStale, true);
        return;
    }
    if (s.Flags & rgSkipText) return;
    EndOpenBookmark(s.L, name, PreviousPar(s));
}

// Builds the instruction of an XE field from the collected parts. Bold text "Apple" without
// further parts gives XE "Apple" \b.
void ReadRtfIndexEntry(TRtfState& s)
{
    TIndexEntry e;
    CollectIndexText(e.Text, e, s, 0);
    std::u16string code = u"XE \"" + EscapeFieldArgument(e.Text) + u"\"";
    AddQuotedSwitch(code, u"\\r", e.Bookmark);
    AddQuotedSwitch(code, u"\\t", e.CrossRef);
    AddQuotedSwitch(code, u"\\y", e.Reading);
    if (e.Bold) code += u" \\b";
    if (e.Italic) code += u" \\i";
    TField* f = NewFieldOfType(ftXE);
    f->Text = code;
    s.L.Doc->Markers->Add(f);
    // Start and end mark follow each other directly, since an index entry has no result; for the
    // same reason it never enters OpenMarkers.
    s.L.CurPar->AppendCode(icMarkStart, f->Handle);
    s.L.CurPar->AppendCode(icMarkEnd, f->Handle);
    s.L.Doc->SetFlag(dfFieldIndexStale, true);
}

// Called at \par. True means that the paragraph end was used up by the drop cap: the caller starts
// no new paragraph, and the text that follows continues behind the letter.
bool CloseRtfDropCap(TRtfState& s)
{
    TPar* par = s.L.CurPar;
    if ((s.DropCapPos != 1 && s.DropCapPos != 2) || par->Length == 0 || GetParAttr(par->Format, ppInTable) > 0 ||
        (s.Flags & (rgNote | rgHeader)) || RtfTargetIsStoryOrCell(s))
        return false;
    AddDropCapMarker(s.L, *par, uint8_t(s.DropCapPos), uint8_t(std::clamp(s.DropCapLines, 0, 10)),
                     int16_t(s.DropCapDistance), par->Format);
    s.Flags |= rgDropCapClosed;
    // One drop cap per paragraph: the letter and the text after it now share it.
    s.DropCapPos = s.DropCapLines = s.DropCapHeight = s.DropCapDistance = 0;
    return true;
}

void ReadRtfFootnote(TRtfState& s)
{
    // Notes can't stand inside notes, headers or skipped text; the whole group is passed over
    // there.
    if ((s.PasteTarget & ptNoteOrHeaderStory) || (s.Flags & (rgNote | rgHeader | rgSkipText))) {
        SkipRtfRest(s);
        return;
    }
    TDoc& doc = *s.L.Doc;
    TRtfStoryScope scope(s, false, uint16_t(rgNote | rgEndnote));
    // Cleared so that only an \ftnalt inside this note can make it an endnote.
    s.Flags &= uint16_t(~rgEndnote);
    TPar* par = s.L.CurPar;
    TField* ref = NewFieldOfKind(mkNoteRef);
    // The reference marks enclose a character, so an empty paragraph gets an automatic number
    // first.
    if (par->Length == 0) AppendSpecialChar(s.L, scNoteRef);
    std::vector<TItem> items = ParItems(par);
    const int last = LastCharItem(items);
    // The paragraph holds a character by now, so there is a last one.
    const TItem& mark = items[size_t(last)];
    // An automatic number is the special note character; anything else before the note is a mark
    // of the user's own.
    if (mark.Code && mark.Kind == icSpecial && mark.Arg == scNoteRef) ref->Flags |= mfAutoNumber;
    doc.Markers->Add(ref);
    // The start mark goes in front of the reference character. The offset was taken before the
    // content changed, so this insertion comes before anything else that alters the paragraph.
    InsertFormatCode(par->Content, mark.Offset, icMarkStart, ref->Handle);
    par->AppendCode(icMarkEnd, ref->Handle);
    par->ContentChanged();

    scope.BeginStory();
    TField* body = NewFieldOfKind(mkNoteBody);
    // Reference and body point to each other, so either leads to the other.
    body->Partner = ref;
    ref->Partner = body;
    doc.Markers->Add(body);
    s.L.CurPar->AppendCode(icMarkStart, body->Handle);
    doc.SetFlag(dfFieldIndexStale, true);
    ReadRtfGroupBody(false, s);
    TList* story = scope.Story;
    TPar* lastPar = story->Obj<TPar>(story->Count() - 1);
    SetParAttr(lastPar->Format, ppInTable, 0);
    // The closing brace ends the last paragraph without a \par, so its mark is added here, before
    // the end of the body.
    lastPar->AppendCode(icSpecial, scParMark);
    lastPar->AppendCode(icMarkEnd, body->Handle);
    // Known only now, because \ftnalt stands inside the group just read. It sets the kind of note
    // and picks the story the paragraphs go to.
    const bool endnote = (s.Flags & rgEndnote) != 0;
    body->NoteKind = endnote ? ntEndnote : ntFootnote;
    scope.EndStory();
    AppendRtfStoryPars(endnote ? 1 : 0, story, s);
}

// Scans the separator group for its mark without adding any text. A group without \chftnsep or
// \chftnsepc sets the matching separator property to 0; otherwise the property keeps its value.
void ReadRtfNoteSeparator(int32_t keyword, TRtfState& s)
{
    bool hasMark = false;
    // The group's own opening brace is already behind the cursor, so counting starts at one and
    // the matching brace brings it to zero.
    int32_t level = 1;
    while (!RtfAtEnd(s) && level > 0) {
        uint8_t c = *s.L.Cur;
        if (c == '{') {
            ++level;
            ++s.L.Cur;
        } else if (c == '}') {
            --level;
            ++s.L.Cur;
        } else if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
            int32_t kw = ScanRtfWord(s);
            if (kw == kw_chftnsep || kw == kw_chftnsepc) hasMark = true;
            // Binary data may contain brace bytes, which would upset the count.
            if (kw == kw_bin) SkipRtfBinary(RtfTokenParameter(s.Token), s);
        } else {
            // Steps over an escaped brace as a pair, so that \{ and \} aren't counted.
            s.L.Cur += c == '\\' && s.L.BufEnd - s.L.Cur >= 2 ? 2 : 1;
        }
    }
    if (hasMark) return;
    TDocProps& p = DocPropsOf(*s.L.Doc);
    if (keyword == kw_ftnsep) p.FootnoteSeparator = 0;
    else p.EndnoteSeparator = 0;
}
