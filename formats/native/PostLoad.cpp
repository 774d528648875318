/*
 * Brings a freshly read document into one consistent form, directly on the model.
 * RunPostLoadFixUps is the entry, set as the AfterRead hook, and runs the passes in a fixed order:
 * sections, styles, old list numbering, list indents, linked pictures, note marks, shapes and
 * tables. Styles go before lists because the style pass writes a style's list into its paragraphs,
 * where the list pass then reads it. Passes that edit paragraph content address inline codes by
 * byte offset, so they change the later place first or read the items again after a change.
 */
#include "formats/native/PostLoad.h"
#include "formats/native/ParItems.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "foundation/Lists.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "formats/native/DocIO.h"
#include "platform/Graphics.h"
#include "formats/native/DocLoader.h"

namespace {

TStyleList& StylesOf(TDoc& doc)
{
    // Created on first use, so that callers can work with a reference and need no null check.
    if (!doc.StyleList) doc.StyleList = new TStyleList(&doc);
    return *doc.StyleList;
}

// New position of a style reference once the style at old has moved to the front. With old = 2, 0
// becomes 1, 1 becomes 2, 2 becomes 0 and 3 stays 3. The value -1 stays as it is.
int32_t MapStyleIndex(int32_t p, int32_t old)
{
    if (p == old) return 0;
    if (p == -1) return -1;
    return p >= 0 && p < old ? p + 1 : p;
}

// An undefined style attribute stays undefined; mapping it would turn it into a real reference.
void MapParStyle(TParFormat& f, int32_t old)
{
    if (!IsParAttrUndefined(f, ppStyle)) SetParAttr(f, ppStyle, MapStyleIndex(GetParAttr(f, ppStyle), old));
}

using TItem = TParItem;


// The length test matters: a paragraph with text before its row end is not matched here and is
// left to SplitRowEndParagraph.
bool IsRowEndParagraph(TPar* par)
{
    return par->Length == 1 && par->LastChar() == chRowEnd;
}

// Removes only the unbroken run of property codes at the start. The first text byte or other code
// ends the scan, so the row end itself and what follows it stay.
void DropLeadingPropertyCodes(TPar* par)
{
    const uint8_t* p = par->Content.Data();
    int32_t n = par->Content.Length();
    int32_t keepFrom = 0;
    // The length check comes first, so that no code is read past the end of the content.
    while (keepFrom + InlineCodeSize <= n && TPar::IsCodeAt(p + keepFrom) && TPar::IsPropCode(TPar::CodeOf(p + keepFrom)))
        keepFrom += InlineCodeSize;
    if (keepFrom > 0) {
        par->Content.DeleteData(0, keepFrom);
        par->ContentChanged();
    }
}

}

// Puts the style with built-in id 0 at position 0, turns full style formats into differences from
// their base, and then gives each style and paragraph valid style, list and level values. The
// reordering has to come first, since the later steps use positions as style numbers.
void ResolveStyleReferences(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    TStyleList& list = StylesOf(doc);
    // If the import brings no such style either, one is built by hand from the default formats, so
    // position 0 can serve as the fallback for paragraphs below.
    if (list.FindBuiltIn(0) < 0) {
        list.ImportDefaultStyle();
        if (list.FindBuiltIn(0) < 0) {
            auto* normal = new TStyle(&list);
            normal->Name = normal->DisplayName = u"Normal";
            normal->BuiltInId = 0;
            normal->CharFormat = DefaultCharFormat;
            SetParFormatDefault(normal->ParFormat);
            list.Insert(0, normal);
            const int32_t moved = list.Count() - 1;
            (void)moved;
            // A new first style shifts every position by one.
            for (int i = 1; i < list.Count(); ++i) {
                TStyle* st = list.Style(i);
                // A BasedOn of -1 means no base and must not become 0, which would base the style
                // on the new first one.
                if (st->BasedOn >= 0) ++st->BasedOn;
                ++st->NextStyle;
            }
            for (int i = 0; i < doc.ParCount(); ++i) {
                TParFormat& f = doc.Par(i)->Format;
                if (!IsParAttrUndefined(f, ppStyle)) SetParAttr(f, ppStyle, GetParAttr(f, ppStyle) + 1);
            }
            // Each style's own format names its position, so it is written again for the whole
            // list after the insertion.
            for (int i = 0; i < list.Count(); ++i) SetParAttr(list.Style(i)->ParFormat, ppStyle, i);
        }
    }
    const int32_t old = list.FindBuiltIn(0);
    if (old > 0) {
        // The pointer is kept across Delete, and the same object goes back in at the front. From
        // then on each stored position is out of date until MapStyleIndex has run over styles and
        // paragraphs.
        TObject* normal = list.Obj<TObject>(old);
        list.Delete(old);
        list.Insert(0, normal);
        for (int i = 0; i < list.Count(); ++i) {
            TStyle* st = list.Style(i);
            MapParStyle(st->ParFormat, old);
            st->BasedOn = MapStyleIndex(st->BasedOn, old);
            st->NextStyle = MapStyleIndex(st->NextStyle, old);
        }
        for (int i = 0; i < doc.ParCount(); ++i) MapParStyle(doc.Par(i)->Format, old);
    }
    const int n = list.Count();
    // The styles carry full formats here. They are reduced to what differs from the base style: a
    // property that is 24 in both becomes undefined, while 28 over a base of 24 stays.
    if (!loader.StylesAreRelative) {
        std::vector<TCharFormat> chars(static_cast<size_t>(n));
        std::vector<TParFormat> pars(static_cast<size_t>(n));
        // All styles are resolved before the first is rewritten, because the next loop overwrites
        // the formats that other styles are resolved from.
        for (int i = 0; i < n; ++i) ResolveStyleFormats(*list.Style(i), &chars[size_t(i)], &pars[size_t(i)], 0);
        for (int i = 0; i < n; ++i) {
            TStyle* st = list.Style(i);
            TCharFormat baseChar;
            TParFormat basePar;
            // A base that is missing, out of range or the style itself is replaced by the default
            // formats.
            if (st->BasedOn >= 0 && st->BasedOn < n && st->BasedOn != i) {
                baseChar = chars[size_t(st->BasedOn)];
                basePar = pars[size_t(st->BasedOn)];
            } else {
                baseChar = DefaultCharFormat;
                SetParFormatDefault(basePar);
            }
            // Style, list and list level are made undefined in the base, so that the comparison
            // below cannot remove them from a style that happens to share them with its base.
            SetParAttrUndefined(basePar, ppStyle);
            SetParAttrUndefined(basePar, ppList);
            SetParAttrUndefined(basePar, ppListLevel);
            // These three attributes are the style's own and not inherited values, so they are
            // saved before the resolved format replaces them.
            TParFormat own = st->ParFormat;
            st->CharFormat = chars[size_t(i)];
            st->ParFormat = pars[size_t(i)];
            CopyParAttr(st->ParFormat, ppStyle, own);
            CopyParAttr(st->ParFormat, ppList, own);
            CopyParAttr(st->ParFormat, ppListLevel, own);
            UndefineEqualCharProps(st->CharFormat, baseChar);
            UndefineEqualParProps(st->ParFormat, basePar);
        }
    }
    // With a list table in these two formats, a style's ppList holds an override number, which has
    // to be exchanged for the handle of the list that owns it.
    const bool listOverrides = (doc.FileFormat == dfmtRtf || doc.FileFormat == dfmtCod) && loader.HasListTable;
    for (int i = 0; i < n; ++i) {
        TStyle* st = list.Style(i);
        if (!(ProgramState().StateFlags & psKeepStyleLanguages)) st->CharFormat[cpLanguage] = PropUndefined;
        // Outline levels count from 0, so a heading with built-in id 1 gets level 0.
        if (st->IsHeading()) SetParAttr(st->ParFormat, ppOutlineLevel, st->BuiltInId - 1);
        // An undefined list becomes an explicit 0, and the override lookup and level check are
        // skipped.
        if (IsParAttrUndefined(st->ParFormat, ppList)) {
            SetParAttr(st->ParFormat, ppList, 0);
            continue;
        }
        if (listOverrides) {
            const int32_t number = GetParAttr(st->ParFormat, ppList);
            int32_t handle = 0;
            // The search runs from the end, so the last list that holds the number wins. Number 0
            // or a number found in no list gives handle 0.
            for (int k = doc.Lists->Count() - 1; k >= 0 && number != 0; --k) {
                const auto& numbers = doc.Lists.At(k)->OverrideNumbers;
                if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
                    handle = doc.Lists.At(k)->Handle;
                    break;
                }
            }
            SetParAttr(st->ParFormat, ppList, handle);
        }
        if (st->HasList()) {
            // A list style always ends with a level from 0 to 8; an undefined or outlying one
            // becomes 0. Without a list the level is cleared.
            int32_t level = GetParAttr(st->ParFormat, ppListLevel);
            if (IsParAttrUndefined(st->ParFormat, ppListLevel) || level < 0 || level > 8)
                SetParAttr(st->ParFormat, ppListLevel, 0);
        } else {
            SetParAttrUndefined(st->ParFormat, ppListLevel);
        }
    }
    for (int i = 0; i < doc.ParCount(); ++i) {
        TPar* par = doc.Par(i);
        par->IndexHint = i;
        int32_t at = GetParAttr(par->Format, ppStyle);
        // A reference outside the style list falls back to position 0. The list is indexed with
        // this value just below, so the check must stay ahead of it.
        if (IsParAttrUndefined(par->Format, ppStyle) || at < 0 || at >= n) {
            at = 0;
            SetParAttr(par->Format, ppStyle, 0);
        }
        const TStyle* st = list.Style(at);
        // The style's list and level overwrite those of the paragraph. This relies on the style
        // loop above having already turned override numbers into handles.
        if (st->HasList()) {
            CopyParAttr(par->Format, ppList, st->ParFormat);
            CopyParAttr(par->Format, ppListLevel, st->ParFormat);
        }
        if (st->IsHeading()) CopyParAttr(par->Format, ppOutlineLevel, st->ParFormat);
        // Comes last because the table format replaces the whole paragraph format, including the
        // style and list values just set.
        if (IsRowEndParagraph(par)) {
            par->Format = TableParFormat;
            DropLeadingPropertyCodes(par);
        }
    }
}

// Rebuilds multilevel lists from files without a list table, where each level may have arrived as
// a list of its own. Runs of paragraphs are folded into one list, missing levels are filled, level
// texts are composed, and the merged lists are deleted at the end. Until then list indexes stay
// fixed, since indexOf and mergedInto both depend on them.
void RepairOldListNumbering(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    TList& lists = *doc.Lists;
    const int count = lists.Count();
    if (count == 0) return;
    std::map<int32_t, int> indexOf;
    for (int i = 0; i < count; ++i) {
        TAutoList* l = lists.Obj<TAutoList>(i);
        indexOf[l->Handle] = i;
        // Each list starts as single-level; the paragraph scan clears this when it meets a deeper
        // level.
        l->Simple = 1;
        for (TListLevel& lv : l->Levels) {
            lv.LevelText.clear();
            // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended where char is
            // signed: 0xB7 must become 0x00B7, not 0xFFB7. A level whose text stays empty here
            // counts as missing further down.
            for (char c : lv.WriterText1 + lv.WriterText2) lv.LevelText.push_back(char16_t(uint8_t(c)));
        }
    }
    // Holds -1 for a list that remains, otherwise the index of the list that took it over.
    std::vector<int> mergedInto(size_t(count), -1);
    for (int story = 0; story < StoryCount; ++story) {
        const int32_t first = doc.StoryFirstParagraph(story), last = doc.StoryLastParagraph(story);
        // The list that the present run of paragraphs is gathered into. It is reset for each story
        // and at each paragraph without a known list, so runs do not join across them.
        int current = -1;
        for (int32_t p = first; p <= last && p >= 0 && p < doc.ParCount(); ++p) {
            TParFormat& f = doc.Par(p)->Format;
            auto it = indexOf.find(IsParAttrUndefined(f, ppList) ? 0 : GetParAttr(f, ppList));
            if (it == indexOf.end()) {
                current = -1;
                continue;
            }
            const int li = it->second;
            TAutoList* l = lists.Obj<TAutoList>(li);
            const int32_t level = std::clamp(IsParAttrUndefined(f, ppListLevel) ? 0 : GetParAttr(f, ppListLevel), 0, 8);
            // Level 0 paragraphs whose number style is nsBullet or above are passed over without
            // ending the run. Lists already merged are skipped too; their remaining paragraphs get
            // the new handle in the final pass.
            if (!(level > 0 || l->Levels[0].NumberStyle < nsBullet) || li == current || mergedInto[size_t(li)] >= 0)
                continue;
            if (current >= 0) {
                TAutoList* target = lists.Obj<TAutoList>(current);
                // If list A opens the run and the next paragraph uses list B at level 1, B's level
                // 1 is copied into A, the paragraph takes A's handle and B is marked as merged
                // into A.
                target->Levels[level] = l->Levels[level];
                SetParAttr(f, ppList, target->Handle);
                mergedInto[size_t(li)] = current;
            } else {
                current = li;
            }
            if (level > 0) lists.Obj<TAutoList>(current)->Simple = 0;
        }
    }
    for (int i = count - 1; i >= 0; --i) {
        if (mergedInto[size_t(i)] >= 0) continue;
        TAutoList* l = lists.Obj<TAutoList>(i);
        if (!l->IsSimple())
            for (int k = 1; k < ListLevelCount; ++k)
                if (l->Levels[k].LevelText.empty()) {
                    // Each gap copies the level above it, which is itself filled by then. From a
                    // left indent of 360 at level 0, missing levels 1 and 2 get 1080 and 1800; the
                    // cap keeps the value within 16 signed bits.
                    l->Levels[k] = l->Levels[k - 1];
                    if (!IsParAttrUndefined(l->Levels[k].ParFormat, ppLeftIndent))
                        SetParAttr(l->Levels[k].ParFormat, ppLeftIndent,
                                   std::min(32767, GetParAttr(l->Levels[k].ParFormat, ppLeftIndent) + 720));
                    l->Levels[k].IncludePrevious = 1;
                }
        // Levels are composed upwards, because a level that includes the previous one starts with
        // that level's finished text.
        for (int k = 0; k < l->UsedLevelCount(); ++k) {
            if (!l->IsNumberedLevel(k)) continue;
            TListLevel& lv = l->Levels[k];
            std::u16string text;
            if (k > 0 && lv.IncludePrevious) text = l->Levels[k - 1].LevelText;
            if (lv.WriterText1.empty() && lv.WriterText2.empty() && lv.NumberStyle != nsNone) lv.WriterText2 = ".";
            for (char c : lv.WriterText1) text.push_back(char16_t(uint8_t(c)));
            // The character with code k stands for the number of level k. With a closing "." on
            // both levels, level 0 becomes code 0 and a dot, and level 1 with IncludePrevious
            // becomes code 0, dot, code 1, dot.
            text.push_back(char16_t(k));
            for (char c : lv.WriterText2) text.push_back(char16_t(uint8_t(c)));
            lv.LevelText = text;
        }
        // Single-level lists in this style range are folded into an earlier list that
        // SameAutoListLevels finds equal, so that repeats do not remain as separate lists.
        if (l->IsSimple() && l->Levels[0].NumberStyle > 22)
            for (int k = 0; k < i; ++k)
                if (mergedInto[size_t(k)] < 0 && SameAutoListLevels(*lists.Obj<TAutoList>(k), *l, 0)) {
                    mergedInto[size_t(i)] = k;
                    break;
                }
    }
    // Merges may chain; every paragraph ends on a list that remains.
    auto finalOf = [&](int i) {
        // A list that took over X in one run can itself be merged into A later, so X has to follow
        // both steps to reach A. The step limit ends the loop in any case.
        for (int steps = 0; mergedInto[size_t(i)] >= 0 && steps < count; ++steps) i = mergedInto[size_t(i)];
        return i;
    };
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TParFormat& f = doc.Par(p)->Format;
        auto it = indexOf.find(IsParAttrUndefined(f, ppList) ? 0 : GetParAttr(f, ppList));
        if (it != indexOf.end() && mergedInto[size_t(it->second)] >= 0)
            SetParAttr(f, ppList, lists.Obj<TAutoList>(finalOf(it->second))->Handle);
    }
    // Backwards, so that deleting an entry does not shift the indexes still to be visited. No
    // paragraph refers to these lists any more after the pass above.
    for (int i = count - 1; i >= 0; --i)
        if (mergedInto[size_t(i)] >= 0) {
            delete lists.Obj<TAutoList>(i);
            lists.Delete(i);
        }
}

// Gives undefined indents on the used list levels an explicit 0. It runs after
// RepairOldListNumbering, which tests for undefined indents when it fills missing levels.
void ClearUnsetListIndents(TDoc& doc)
{
    for (int i = 0; i < doc.Lists->Count(); ++i) {
        TAutoList* l = doc.Lists.At(i);
        for (int k = 0; k < l->UsedLevelCount(); ++k)
            for (int prop : {ppFirstIndent, ppLeftIndent})
                if (IsParAttrUndefined(l->Levels[k].ParFormat, prop)) SetParAttr(l->Levels[k].ParFormat, prop, 0);
    }
}

namespace {

// White in the top and bottom thirds: a placeholder, not a picture of its own.
bool IsBlankPicture(TShape& shape)
{
    // No picture, or one that yields no bitmap, counts as blank, so its field is kept.
    if (!shape.Picture) return true;
    TBitmap* b = shape.Picture->CreateBitmap();
    if (!b) return true;
    bool blank = true;
    const int h = b->Height(), w = b->Width();
    for (int y = 0; y < h && blank; ++y) {
        // Rows in the middle third are not looked at, so a placeholder may show something there.
        // With a height of 30, rows 10 to 19 are skipped.
        if (y >= h / 3 && y < 2 * h / 3) continue;
        // The mask leaves out the top byte, so only the 24 colour bits have to be white.
        for (int x = 0; x < w && blank; ++x) blank = (b->Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    }
    // The bitmap made by CreateBitmap belongs to this function and is freed on the one path that
    // leaves after the loop.
    delete b;
    return blank;
}

// The shape of the inline object that stands first in the field's result.
TShape* PictureAtFieldStart(TDoc& doc, const TField& field)
{
    const TDocPos& at = field.Range.Start;
    if (at.Par < 0 || at.Par >= doc.ParCount()) return nullptr;
    bool inside = false;
    for (const TItem& it : ParItems(doc.Par(at.Par))) {
        // Items are passed over until the start code of this very field, matched by handle, since
        // other markers can begin in the same paragraph.
        if (!inside) {
            inside = it.Code && it.Kind == icMarkStart && it.Arg == field.Handle;
            continue;
        }
        // Property and marker codes may stand before the object. The field's own end means an
        // empty result, and the first other item decides: an object gives its shape, anything else
        // null.
        if (it.Code && (TPar::IsPropCode(it.Kind) || TPar::IsMarkerCode(it.Kind))) {
            if (it.Kind == icMarkEnd && it.Arg == field.Handle) return nullptr;
            continue;
        }
        return it.Code && it.Kind == icObject ? ShapeOfHandle(it.Arg) : nullptr;
    }
    return nullptr;
}

}

void FetchLinkedPictures(TDocLoader& loader)
{
    // Nothing is fetched from the network or read from a path that a document
    // names while it opens: a real picture in the result stays and its field
    // goes; a placeholder keeps its field, so that the link is not lost. Link
    // targets of content copied from a page resolve against that page's address.
    TDoc& doc = *loader.Doc;
    const std::u16string& base = loader.Options.BaseAddress;
    bool any = false;
    // A quick check first, so that documents without such fields pay for no index rebuild.
    for (int i = 0; i < doc.Markers->Count() && !any; ++i) {
        const TField* f = doc.Markers.At(i);
        any = f->Kind == mkField &&
              (f->FieldType == ftIncludePicture || (f->FieldType == ftHyperlink && !base.empty()));
    }
    if (!any) return;
    doc.PushFlagOn(dfHoldViewUpdates);
    // The field ranges read by PictureAtFieldStart must be current before the loop starts.
    RebuildFieldIndex(doc);
    for (int i = doc.Markers->Count() - 1; i >= 0; --i) {
        // The count is read again because markers are removed inside the loop.
        if (i >= doc.Markers->Count()) continue;
        TField* f = doc.Markers.At(i);
        if (f->Kind != mkField) continue;
        if (f->FieldType == ftIncludePicture) {
            TShape* picture = PictureAtFieldStart(doc, *f);
            if (picture && !IsBlankPicture(*picture)) {
                RemoveMarkerKeepContent(doc, f);
                continue;
            }
            // The first argument that is neither empty nor begins with a backslash is taken as the
            // address. The instruction is then written anew from the resolved address alone.
            for (const std::u16string& arg : SplitFieldInstruction(f->Text))
                if (!arg.empty() && arg[0] != u'\\') {
                    f->Text = u"INCLUDEPICTURE \"" + EscapeFieldArgument(ResolveUrl(base, arg)) + u"\"";
                    break;
                }
        } else if (f->FieldType == ftHyperlink && !base.empty()) {
            std::u16string address, bookmark, tip;
            ParseHyperlinkInstruction(f->Text, address, bookmark, &tip);
            if (!address.empty()) f->Text = BuildHyperlinkInstruction(ResolveUrl(base, address), bookmark, tip);
        }
    }
    // One rebuild after the loop covers all removals.
    if (doc.Flag(dfFieldIndexStale)) RebuildFieldIndex(doc);
    doc.PopFlag();
}

// Marks note references in two steps. First the marks inside footnote and endnote paragraphs are
// wrapped in the matching character style; then each run in that style, anywhere in the document,
// is enclosed in a note marker. The second step finds its runs by the style codes, including those
// the first one inserted.
void ApplyNoteReferenceStyles(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    const auto* styles = static_cast<const TStyleList*>(loader.Styles);
    // A style that is not found keeps PropUndefined, which the run search below excludes
    // explicitly, so it matches nothing.
    int32_t numbers[2] = {PropUndefined, PropUndefined};
    bool found[2] = {false, false};
    static const char16_t* const names[2] = {u"Footnote Reference", u"Endnote Reference"};
    for (int k = 0; k < 2 && styles; ++k)
        for (int i = 0; i < styles->Count(); ++i)
            if (SameStyleName(styles->Style(i)->Name, names[k])) {
                const TStyle* st = styles->Style(i);
                doc.NoteMarkFormat[k] = st->CharFormat;
                // Character style codes are compared with this number, so it must be of the same
                // kind as theirs: the file's style number for these formats, the list position for
                // others.
                numbers[k] = doc.FileFormat == dfmtRtf || doc.FileFormat == dfmtCod ? st->FileStyleNumber
                             : doc.FileFormat == dfmtDoc                           ? st->FileStyleNumber
                                                                                   : i;
                found[k] = true;
                break;
            }
    if (!found[0] && !found[1]) return;
    // Comes after the styles were looked up, so NoteMarkFormat is set even for a document without
    // notes.
    if (doc.StorySize[stFootnotes] == 0 && doc.StorySize[stEndnotes] == 0) return;

    for (int k = 0; k < 2; ++k) {
        if (!found[k]) continue;
        const int story = k == 0 ? stFootnotes : stEndnotes;
        const int32_t first = doc.StoryFirstParagraph(story), last = doc.StoryLastParagraph(story);
        for (int32_t p = last; p >= first && p >= 0; --p) {
            TPar* par = doc.Par(p);
            std::vector<TItem> items = ParItems(par);
            bool changed = false;
            // From the last item to the first, because each insertion moves what follows it and
            // the offsets were read beforehand.
            for (int i = int(items.size()) - 1; i >= 0; --i) {
                const TItem& it = items[size_t(i)];
                if (it.Code && it.Kind == icSpecial && it.Arg == scNoteRef) {
                    // The closing code, with -1, goes in before the opening one; inserted the
                    // other way round, the opening code would shift the place for the close.
                    InsertFormatCode(par->Content, it.Offset + InlineCodeSize, cpCharStyle, -1);
                    InsertFormatCode(par->Content, it.Offset, cpCharStyle, numbers[k]);
                    changed = true;
                }
            }
            if (!changed) {
                // A mark of its own: the superscript run after the body's start.
                int32_t runStart = -1, end = -1;
                bool bodySeen = false;
                for (const TItem& it : items) {
                    // The first code with a value other than 1 ends the search, so at most one run
                    // is taken. A superscript that is not closed leaves end at -1 and the
                    // paragraph unchanged.
                    if (it.Code && it.Kind == cpVertScript && it.Arg != 1) {
                        end = it.Offset;
                        break;
                    }
                    if (it.Code && it.Kind == icMarkStart) {
                        TField* m = FieldOfHandle(it.Arg);
                        if (m && m->Kind == mkNoteBody) bodySeen = true;
                    }
                    if (it.Code && it.Kind == cpVertScript && it.Arg == 1 && runStart < 0) runStart = it.Offset;
                }
                if (bodySeen && runStart >= 0 && end > runStart) {
                    InsertFormatCode(par->Content, end, cpCharStyle, -1);
                    InsertFormatCode(par->Content, runStart, cpCharStyle, numbers[k]);
                    changed = true;
                }
            }
            if (changed) par->ContentChanged();
        }
    }

    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar* par = doc.Par(p);
        bool changed = false;
        std::vector<TItem> items = ParItems(par);
        for (size_t i = 0; i < items.size(); ++i) {
            // A copy and not a reference: items is assigned again further down while it is still
            // in use.
            const TItem it = items[i];
            if (!it.Code || it.Kind != cpCharStyle || it.Arg == PropUndefined ||
                (it.Arg != numbers[0] && it.Arg != numbers[1]))
                continue;
            // The run's marker: a note reference starting right before the style code, or a new note mark.
            TField* marker = nullptr;
            size_t markerAt = 0;
            for (size_t j = i; j > 0; --j) {
                const TItem& b = items[j - 1];
                // Only codes that are not character formatting may lie between the reference's
                // start and the style code. Text or another character code means the run does not
                // belong to it.
                if (!b.Code || TPar::IsCharCode(b.Kind)) break;
                if (b.Kind == icMarkStart) {
                    TField* m = FieldOfHandle(b.Arg);
                    if (m && m->Kind == mkNoteRef) {
                        marker = m;
                        markerAt = j - 1;
                        break;
                    }
                }
            }
            size_t styleAt = i;
            if (marker) {
                // The old end code of the reference is removed here, and a new one is set below
                // where the styled run really ends.
                for (size_t j = i + 1; j < items.size(); ++j)
                    if (items[j].Code && items[j].Kind == icMarkEnd && items[j].Arg == marker->Handle) {
                        par->Content.DeleteData(items[j].Offset, InlineCodeSize);
                        break;
                    }
            } else {
                marker = NewFieldOfKind(mkNoteMark);
                doc.Markers->Add(marker);
                InsertFormatCode(par->Content, it.Offset, icMarkStart, marker->Handle);
                // The new start code takes the place of the style code, which moves on by one
                // item.
                markerAt = i;
                styleAt = i + 1;
            }
            items = ParItems(par);
            size_t endAt = items.size();
            // The run goes on until a different character style or any marker boundary, so that
            // the new marker does not cross another one.
            for (size_t j = styleAt + 1; j < items.size(); ++j) {
                const TItem& e = items[j];
                if (e.Code && ((e.Kind == cpCharStyle && e.Arg != it.Arg) || e.Kind == icMarkStart || e.Kind == icMarkEnd)) {
                    endAt = j;
                    break;
                }
            }
            // Before the paragraph mark when the run reaches the end.
            int32_t endOffset = endAt < items.size() ? items[endAt].Offset : par->Content.Length();
            if (endAt == items.size() && !items.empty() && items.back().Code && items.back().Kind == icSpecial &&
                items.back().Arg == scParMark)
                endOffset = items.back().Offset;
            InsertFormatCode(par->Content, endOffset, icMarkEnd, marker->Handle);
            if (marker->Kind == mkNoteRef && !(marker->Flags & mfAutoNumber)) {
                // A mark of its own starts with its superscript.
                items = ParItems(par);
                // Looks back for a superscript code in front of the marker, stopping at any marker
                // boundary. For superscript, marker start, style, the marker start moves ahead of
                // the superscript.
                int superAt = -1;
                for (int j = int(markerAt) - 1; j >= 0; --j) {
                    const TItem& b = items[size_t(j)];
                    if (b.Code && (b.Kind == icMarkStart || b.Kind == icMarkEnd)) break;
                    if (b.Code && b.Kind == cpVertScript) {
                        if (b.Arg == 1) superAt = j;
                        break;
                    }
                }
                if (superAt >= 0) {
                    // The superscript's offset lies before the deleted code, so it is still right
                    // for the insertion.
                    par->Content.DeleteData(items[markerAt].Offset, InlineCodeSize);
                    InsertFormatCode(par->Content, items[size_t(superAt)].Offset, icMarkStart, marker->Handle);
                }
            }
            doc.SetFlag(dfFieldIndexStale, true);
            changed = true;
            // Go on after the inserted end.
            items = ParItems(par);
            for (size_t j = 0; j < items.size(); ++j)
                if (items[j].Code && items[j].Kind == icMarkEnd && items[j].Arg == marker->Handle) {
                    // The loop then continues behind this end code. Otherwise the style code just
                    // handled could be met again and marked a second time.
                    i = j;
                    break;
                }
        }
        if (changed) {
            par->ContentChanged();
            // The layout of the paragraph no longer fits its content, so it is flagged to be laid
            // out again.
            par->Flags &= uint16_t(~pfLaidOut);
        }
    }
}

// Completes the properties of each shape and then sorts and renumbers the list. The z-order pass
// relies on all shapes being in place, so it has a loop of its own.
void NormalizeShapes(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    TList& shapes = *doc.Shapes;
    const bool rtf = doc.FileFormat == dfmtRtf || doc.FileFormat == dfmtCod;
    for (int i = shapes.Count() - 1; i >= 0; --i) {
        TShape& shape = *shapes.Obj<TShape>(i);
        TShapeProps& props = *shape.Props;
        // A shape without a stored type is treated as a picture frame.
        const int32_t type = props.HasValue(spShapeType) ? props.GetValue(spShapeType) : PictureFrameShapeType;
        props.RemoveValue(spShapeType);
        // Value first, then key, both at index 0, which leaves the pair at the front of the list
        // in the order key, value.
        props.Insert(0, intptr_t(type));
        props.Insert(0, intptr_t(spShapeType));
        // Other shapes that carry no text need no more than the type; the rest of the loop is for
        // picture frames and shapes with text.
        if (type != PictureFrameShapeType && !shape.TextParCount) continue;
        const int32_t wrap = props.WrapMode;
        if (wrap != wmInline) {
            RECT& r = props.Stored;
            // One undefined edge makes the whole rectangle unusable, so all four are replaced by
            // the natural size at the origin.
            if (r.left == ShapeUndefined || r.top == ShapeUndefined || r.right == ShapeUndefined ||
                r.bottom == ShapeUndefined)
                r = RECT{0, 0, props.NaturalWidth, props.NaturalHeight};
            if (!props.HasValue(spLayoutInCell)) props.SetValue(spLayoutInCell, 1);
        }
        // Only tight and through wrapping keep the wrap polygon; otherwise it is emptied. An
        // existing spBehindDocument value survives only with wmNone.
        if (wrap == wmTight || wrap == wmThrough) {
            props.SetValue(spBehindDocument, 1);
        } else {
            if (props.WrapPolygon) props.WrapPolygon->Clear();
            if (wrap != wmNone) props.RemoveValue(spBehindDocument);
        }
        if (props.HasWrapPolygon()) {
            std::vector<int32_t> xy;
            for (int k = 0; k < props.WrapPointCount(); ++k) {
                int32_t x, y;
                props.GetWrapPoint(k, x, y);
                xy.push_back(x);
                xy.push_back(y);
            }
            // Of two equal neighbours the first goes, checked from the end.
            for (size_t k = xy.size() / 2; k-- > 1;)
                if (xy[2 * k] == xy[2 * k - 2] && xy[2 * k + 1] == xy[2 * k - 1])
                    xy.erase(xy.begin() + std::ptrdiff_t(2 * k - 2), xy.begin() + std::ptrdiff_t(2 * k));
            // A closing point equal to the first is dropped as well. The points (0,0) (0,0) (5,0)
            // (5,5) (0,0) first lose the repeat and then the last one, leaving three.
            if (xy.size() >= 4 && xy[0] == xy[xy.size() - 2] && xy[1] == xy[xy.size() - 1]) xy.resize(xy.size() - 2);
            props.SetWrapPolygon(xy.data(), int(xy.size() / 2));
        }
        if (rtf && !props.HasValue(spLockAspectRatio)) props.SetValue(spLockAspectRatio, 1);
    }
    std::vector<TShape*> order;
    for (int i = 0; i < shapes.Count(); ++i) order.push_back(shapes.Obj<TShape>(i));
    // Shapes with StoryKind 3 go first, and each group is ordered by its old z-order. The stable
    // sort keeps list order where two values are equal.
    std::stable_sort(order.begin(), order.end(), [](const TShape* a, const TShape* b) {
        if ((a->StoryKind == 3) != (b->StoryKind == 3)) return a->StoryKind == 3;
        return a->Props->ZOrder < b->Props->ZOrder;
    });
    int32_t z = 0;
    bool inHeaders = true;
    for (size_t i = 0; i < order.size(); ++i) {
        TShape* sh = order[i];
        shapes.Put(int(i), sh);
        // Numbering starts again at 0 for the second group: old values 7 and 9 in the first and 4
        // and 8 in the second become 0, 1 and 0, 1.
        if (inHeaders && sh->StoryKind != 3) {
            inHeaders = false;
            z = 0;
        }
        // Inline and removed shapes keep their value and use up no number, so the others stay
        // without gaps.
        if (sh->Props->WrapMode != wmInline && !(sh->Flags & shRemoved)) sh->Props->ZOrder = z++;
    }
}

// Reduces a border to none or single. An unset one first takes the given default, which then goes
// through the same rules, so the default need not be normalized yet. For a visible border, width 3
// becomes 10, 5 stays 5 and 200 becomes 120.
void NormalizeBorder(TBorder& border, const TBorder* defaultBorder)
{
    if (border.Style == 0 && defaultBorder) border = *defaultBorder;
    if (border.Style == 0 || border.Style == BorderStyleUnset) {
        border.Style = bsNone;
        border.Width = 0;
    } else if (border.Style != bsNone) {
        border.Style = bsSingle;
        if (border.Width < 5) border.Width = 10;
        else if (border.Width > 120) border.Width = 120;
    }
}

namespace {

// Paragraph i should hold only a row end: anything after the row end that a
// marker end closed, or the story's end, moves to a new paragraph after it.
void SplitRowEndParagraph(TDoc& doc, int32_t i)
{
    TPar* par = doc.Par(i);
    // Taken before any edit; the row's handle is still read from this list after the content has
    // been cut or cleared.
    std::vector<TItem> items = ParItems(par);
    int32_t moveFrom = -1;
    int rowEndAt = -1;
    for (size_t k = 0; k < items.size(); ++k)
        if (items[k].Code && items[k].Kind == icRowEnd) rowEndAt = int(k);
    if (rowEndAt >= 0)
        for (size_t k = size_t(rowEndAt) + 1; k < items.size(); ++k)
            if (items[k].Code && items[k].Kind == icMarkEnd) {
                TField* m = FieldOfHandle(items[k].Arg);
                if (m && (m->Kind == mkField || m->Kind == mkBookmark)) {
                    moveFrom = items[k].Offset;
                    break;
                }
            }
    const int story = doc.StoryOfParagraph(i);
    if (moveFrom >= 0 || i == doc.StoryLastParagraph(story)) {
        TPar* next = NewParagraph(&doc);
        next->Format = par->Format;
        // The new paragraph copies the format of the row end but must lie outside the table, or it
        // would count as a part of it.
        SetParAttr(next->Format, ppInTable, 0);
        if (moveFrom >= 0) {
            next->Content.AddData(par->Content.Data() + moveFrom, par->Content.Length() - moveFrom);
            par->Content.SetLength(moveFrom);
        }
        next->AppendCode(icSpecial, scParMark);
        next->Normalize();
        doc.Paragraphs->Insert(i + 1, next);
        // The story sizes must follow the inserted paragraph, as the paragraph ranges of the
        // stories depend on them.
        ++doc.StorySize[story];
    }
    // Anything else in the paragraph is discarded: it is cleared and rebuilt with the row end code
    // alone, using the handle of the same row.
    if (par->Length >= 2 || rowEndAt < 0) {
        TTableRow* row = nullptr;
        for (const TItem& it : items)
            if (it.Code && it.Kind == icRowEnd) row = TableRowOfHandle(it.Arg);
        par->Content.Clear();
        par->Length = 0;
        if (row) par->AppendCode(icRowEnd, row->Handle);
    }
    par->ContentChanged();
    doc.SetFlag(dfFieldIndexStale, true);
    ClearTableCaches(doc);
}

// Index of the last cell whose right edge matches within the snapping tolerance, or -1. Where
// several cells share an edge, the last one wins.
int32_t LastCellAt(const TTableRow& row, int32_t rightEdge)
{
    int32_t found = -1;
    for (int32_t c = 0; c < row.CellCount && c < MaxTableCells; ++c)
        if (!SnapDelta(row.Cells[c].RightEdge, rightEdge)) found = c;
    return found;
}

// Normalizes the table that begins at paragraph first and sets next to the paragraph where the
// caller goes on. Paragraphs flagged as table without a usable row are turned into plain ones
// instead.
void NormalizeOneTable(TDoc& doc, int32_t first, bool completeLast, int32_t& next)
{
    const int story = doc.StoryOfParagraph(first);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    int32_t end = first;
    bool anyRowEnd = false;
    while (end <= storyLast && ParInTable(doc, end)) {
        if (IsRowEndMark(doc, end)) anyRowEnd = true;
        ++end;
    }
    if (completeLast) {
        for (int32_t p = first + 1; p < end; ++p)
            if (doc.Par(p)->LastChar() == chRowEnd && doc.Par(p)->Length > 1) SplitRowEndParagraph(doc, p);
    }
    // A story that ends with a row end gets a paragraph after it: the caret,
    // typing and paste need a place after the table, and text typed into a
    // row-end paragraph would break the row.
    {
        // The end is searched again, because the splits above can have added paragraphs to the
        // story.
        const int32_t last = doc.StoryLastParagraph(story);
        int32_t tail = first;
        while (tail < last && ParInTable(doc, tail + 1)) ++tail;
        if (tail == last && tail > first && IsRowEndMark(doc, tail)) SplitRowEndParagraph(doc, tail);
    }
    const bool firstIsRowEnd = IsRowEndMark(doc, first);
    if (!anyRowEnd || firstIsRowEnd) {
        // No complete row: plain paragraphs.
        for (int32_t p = first; p < end; ++p) SetParAttr(doc.Par(p)->Format, ppInTable, 0);
        ClearTableCaches(doc);
        next = end;
        return;
    }
    ClearTableCaches(doc);
    // The rows list and the edges list are both released at the end, also when there are no rows
    // to work on.
    TList* rows = AcquireList();
    TDocRange range;
    GetTableRows(doc, first, *rows, range);
    TList* edges = GetTableColumnBoundaries(doc, first, rows, true);
    const int n = rows->Count();
    if (n > 0 && edges) {
        TTableRow* top = rows->Obj<TTableRow>(0);
        const int32_t firstWidth =
            top->CellCount > 0 ? top->Cells[std::min(top->CellCount, MaxTableCells) - 1].RightEdge - top->Left : 0;
        for (int r = 0; r < n; ++r) {
            TTableRow& row = *rows->Obj<TTableRow>(r);
            const int cells = std::min(row.CellCount, MaxTableCells);
            // Padding is the same for the whole table, so the first row's values are given to each
            // row.
            row.PaddingLeft = top->PaddingLeft;
            row.PaddingTop = top->PaddingTop;
            row.PaddingRight = top->PaddingRight;
            row.PaddingBottom = top->PaddingBottom;
            row.Left = SnapToNearEdge(row.Left, *edges);
            bool allMerged = cells > 0;
            for (int c = 0; c < cells; ++c) allMerged = allMerged && row.Cells[c].Merged;
            if (row.Height == 0 && allMerged) row.Height = 180;
            if (r > 0) {
                const TTableRow& above = *rows->Obj<TTableRow>(r - 1);
                // Rows are handled from the top, so the row above is already settled. Header rows
                // thus form one unbroken block, and a row that continues a merged header cell
                // becomes a header as well.
                if (above.HeaderRow) {
                    for (int c = 0; c < cells; ++c)
                        if (row.Cells[c].Merged && !row.Cells[c].MergeStart) row.HeaderRow = 1;
                } else {
                    row.HeaderRow = 0;
                }
            }
            if (row.ShadingPercent == 10000 && row.PatternColor != PropUndefined) row.Shading = row.PatternColor;
            // Done before the cells, which take these row borders as their defaults.
            for (TBorder& b : row.RowBorders) NormalizeBorder(b, nullptr);
            for (int c = cells - 1; c >= 0; --c) {
                TTableCell& cell = row.Cells[c];
                cell.RightEdge = SnapToNearEdge(cell.RightEdge, *edges);
                if ((cell.ShadingPercent & 0xFFFF) == 10000 && cell.PatternColor != PropUndefined)
                    cell.Shading = cell.PatternColor;
                // Outer cells default to the row's outer borders and inner cells to the inside
                // ones; top and bottom depend in the same way on the first and last row.
                NormalizeBorder(cell.Borders[cbLeft], &row.RowBorders[c == 0 ? rbLeft : rbInsideV]);
                NormalizeBorder(cell.Borders[cbTop], &row.RowBorders[r == 0 ? rbTop : rbInsideH]);
                NormalizeBorder(cell.Borders[cbRight], &row.RowBorders[c == cells - 1 ? rbRight : rbInsideV]);
                NormalizeBorder(cell.Borders[cbBottom], &row.RowBorders[r == n - 1 ? rbBottom : rbInsideH]);
                if (cell.MergeStart) {
                    std::vector<TTableCell*> continuation;
                    // Follows the merged cell down through the rows by its right edge, until a row
                    // has no matching continuation. The bottom border of the last continuation
                    // becomes that of the whole merged cell.
                    for (int below = r + 1; below < n; ++below) {
                        TTableRow& lower = *rows->Obj<TTableRow>(below);
                        int32_t at = LastCellAt(lower, cell.RightEdge);
                        if (at < 0) break;
                        TTableCell& cont = lower.Cells[at];
                        if (!cont.Merged || cont.MergeStart) break;
                        NormalizeBorder(cont.Borders[cbBottom],
                                        &lower.RowBorders[below == n - 1 ? rbBottom : rbInsideH]);
                        cell.Borders[cbBottom] = cont.Borders[cbBottom];
                        continuation.push_back(&cont);
                    }
                    // Copied only after the walk, because this overwrites the bottom borders that
                    // the walk reads, and each part should get the final one.
                    for (TTableCell* cont : continuation) CopyTableCellFormat(cell, *cont);
                }
            }
            const int32_t width = cells > 0 ? row.Cells[cells - 1].RightEdge - row.Left : 0;
            if (width == firstWidth) row.PreferredWidth = top->PreferredWidth;
        }
    }
    if (edges) edges->Release();
    rows->Release();
    next = range.End.Par + 1;
    // Keeps next ahead of first if the row range gives no progress.
    if (next <= first) next = end;
}

}

void NormalizeTables(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    // Two flags are pushed here, and both exits below pop two, so an exception does not leave them
    // set.
    doc.PushFlagsOn(dfTableNormalizeSuspended, dfTableStructureEdit);
    const bool completeLast = DocFileState(&doc).CompleteLastPar;
    try {
        // The paragraph count is read on each turn, since splitting row ends inserts paragraphs.
        for (int32_t p = 0; p < doc.ParCount();) {
            if (!ParInTable(doc, p)) {
                ++p;
                continue;
            }
            int32_t next = p + 1;
            NormalizeOneTable(doc, p, completeLast, next);
            p = std::max(next, p + 1);
        }
    } catch (...) {
        doc.PopFlags(2);
        throw;
    }
    doc.PopFlags(2);
    ClearTableCaches(doc);
}

void RunPostLoadFixUps(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    EnsureDefaultSection(doc);
    const TSection* first = doc.Sections.At(0);
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        TSection* sec = doc.Sections.At(i);
        // These settings hold for the whole document, so the first section's values are copied to
        // all the others.
        sec->PageSetup.MirrorMargins = first->PageSetup.MirrorMargins;
        sec->PageSetup.OddEvenPages = first->PageSetup.OddEvenPages;
        sec->Footnotes.Position = first->Footnotes.Position;
        sec->Endnotes.Position = first->Endnotes.Position;
        for (int32_t* m : {&sec->PageSetup.LeftMargin, &sec->PageSetup.RightMargin, &sec->PageSetup.TopMargin,
                           &sec->PageSetup.BottomMargin})
            if (*m < 0) *m = 0;
    }
    ResolveStyleReferences(loader);
    const int32_t format = loader.Options.Format;
    // Only files in these formats that came without a list table need their numbering rebuilt.
    if ((format == dfmtRtf || format == dfmtDoc || format == dfmtCod) && !loader.HasListTable && doc.Lists->Count() > 0)
        RepairOldListNumbering(loader);
    ClearUnsetListIndents(doc);
    FetchLinkedPictures(loader);
    ApplyNoteReferenceStyles(loader);
    NormalizeShapes(loader);
    if (DocPropsOf(doc).HasTables || doc.Rows->Count() > 0) NormalizeTables(loader);
}

// Has to run before a document is read for the fix-ups to take effect on it.
void InstallPostLoadFixUps() { DocIOHooks.AfterRead = RunPostLoadFixUps; }
