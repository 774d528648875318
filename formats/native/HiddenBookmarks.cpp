// The program's own state kept in hidden bookmarks, turned back into document
// state after reading; bookmark names made valid and free of clashes.
#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"
#include "formats/native/DocLoader.h"
#include "formats/native/ParItems.h"
#include "platform/CharType.h"

namespace {

bool StartsWith(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The index is rebuilt only when there is something to find: it tidies the paragraphs.
TField* FirstBookmarkStartingWith(TDoc& doc, std::u16string_view prefix)
{
    bool any = false;
    for (int i = 0; i < doc.Markers->Count() && !any; ++i) {
        const TField* f = doc.Markers.At(i);
        any = f->Kind == mkBookmark && StartsWith(f->Text, prefix);
    }
    if (!any) return nullptr;
    RebuildFieldIndex(doc);
    for (int i = 0; i < doc.Markers->Count(); ++i) {
        TField* f = doc.Markers.At(i);
        if (f->Kind == mkBookmark && StartsWith(f->Text, prefix)) return f;
    }
    return nullptr;
}

std::vector<std::u16string_view> SplitAtUnderscores(std::u16string_view name)
{
    std::vector<std::u16string_view> parts;
    for (size_t start = 0;;) {
        size_t at = name.find(u'_', start);
        parts.push_back(name.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
        if (at == std::u16string_view::npos) return parts;
        start = at + 1;
    }
}

int32_t DecimalOrZero(std::u16string_view s)
{
    int64_t v = 0;
    if (s.empty()) return 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return 0;
        v = std::min<int64_t>(v * 10 + (c - u'0'), INT32_MAX);
    }
    return int32_t(v);
}

// The content between a marker's two codes goes with them (no undo). Objects
// of the range that a list level took over stay with the document.
void DeleteMarkerWithContent(TDoc& doc, TField* field)
{
    const TDocPos start = field->Range.Start, end = field->Range.End;
    if (start.Par < 0 || end.Par < start.Par || end.Par >= doc.ParCount()) {
        RemoveMarkerKeepContent(doc, field);
        return;
    }
    TPar* first = doc.Par(start.Par);
    TPar* last = doc.Par(end.Par);
    int32_t from = -1, to = -1;
    for (const TParItem& it : ParItems(first))
        if (it.Code && it.Kind == icMarkStart && it.Arg == field->Handle) {
            from = it.Offset;
            break;
        }
    for (const TParItem& it : ParItems(last))
        if (it.Code && it.Kind == icMarkEnd && it.Arg == field->Handle) to = it.Offset + InlineCodeSize;
    if (from < 0 || to < 0) {
        RemoveMarkerKeepContent(doc, field);
        return;
    }
    if (start.Par == end.Par) {
        first->Content.DeleteData(from, to - from);
    } else {
        // The start paragraph keeps its head and takes the end paragraph's tail.
        TMemory tail;
        tail.AddData(last->Content.Data() + to, last->Content.Length() - to);
        first->Content.SetLength(from);
        first->Content.AddMemory(&tail);
        const int story = doc.StoryOfParagraph(start.Par);
        for (int32_t p = end.Par; p > start.Par; --p) {
            delete doc.Par(p);
            doc.Paragraphs->Delete(p);
            if (story >= 0 && story < StoryCount) --doc.StorySize[story];
        }
    }
    first->Length = 0;
    for (const TParItem& it : ParItems(first))
        if (!it.Code || TPar::IsCharCode(it.Kind)) ++first->Length;
    first->ContentChanged();
    doc.Markers->Remove(field);
    delete field;
    doc.SetFlag(dfFieldIndexStale, true);
}

bool NameTaken(TDoc& doc, const std::vector<std::u16string>& reserved, const std::u16string& name)
{
    if (BookmarkExists(doc, name)) return true;
    for (const std::u16string& r : reserved)
        if (CompareBookmarkNames(r, name) == 0) return true;
    return false;
}

struct TRename {
    std::u16string Old, New;
};

// The bookmark argument of a PAGEREF or NOTEREF instruction, found after a
// blank or, failing that, after a double quote.
bool RenameReference(std::u16string& code, const TRename& r)
{
    for (char16_t before : {u' ', u'"'}) {
        std::u16string key = std::u16string(1, before) + r.Old;
        for (size_t at = code.find(key); at != std::u16string::npos; at = code.find(key, at + 1)) {
            size_t after = at + key.size();
            if (after < code.size() && code[after] != u' ' && code[after] != u'"' && code[after] != u'\\') continue;
            code.replace(at + 1, r.Old.size(), r.New);
            return true;
        }
    }
    return false;
}

}

int CompareBookmarkNames(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::u16string MakeValidBookmarkName(std::u16string_view name)
{
    std::u16string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        const bool digit = c >= u'0' && c <= u'9';
        if ((!IsCharAlphaNumericW(c) && c != u'_') || (i == 0 && digit)) out[i] = u'_';
    }
    return out;
}

void RemoveMarkerKeepContent(TDoc& doc, TField* field)
{
    TInsDelFieldOperation op(&doc, field, 3, 1);
    op.StartPos = field->Range.Start;
    op.EndPos = field->Range.End;
    op.Redo();
}

void ApplyPictureBullets(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    TField* mark = FirstBookmarkStartingWith(doc, u"_PictureBullets");
    while (mark && mark->Text != u"_PictureBullets") {
        mark = nullptr;
        for (int i = 0; i < doc.Markers->Count() && !mark; ++i) {
            TField* f = doc.Markers.At(i);
            if (f->Kind == mkBookmark && f->Text == u"_PictureBullets") mark = f;
        }
    }
    if (!mark) return;
    // The pictures inside the bookmark, in text order.
    std::vector<int32_t> pictures;
    const TDocRange r = mark->Range;
    for (int32_t p = std::max(0, r.Start.Par); p <= r.End.Par && p < doc.ParCount(); ++p) {
        bool inside = p > r.Start.Par;
        for (const TParItem& it : ParItems(doc.Par(p))) {
            if (it.Code && it.Kind == icMarkStart && it.Arg == mark->Handle) inside = true;
            if (it.Code && it.Kind == icMarkEnd && it.Arg == mark->Handle) break;
            if (inside && it.Code && it.Kind == icObject) pictures.push_back(it.Arg);
        }
    }
    for (int i = 0; i < doc.Lists->Count(); ++i) {
        TAutoList* list = doc.Lists.At(i);
        for (int l = 0; l < list->UsedLevelCount(); ++l) {
            TListLevel& level = list->Levels[l];
            if (!level.PicturePending) continue;
            if (level.PictureIndex >= 0 && size_t(level.PictureIndex) < pictures.size()) {
                level.PictureBullet = pictures[size_t(level.PictureIndex)];
                if (TShape* shape = ShapeOfHandle(level.PictureBullet)) shape->Flags |= shPictureBullet;
            }
            level.PicturePending = 0;
        }
    }
    doc.PushFlagOn(dfHoldViewUpdates);
    if (CompareDocPos(r.Start, r.End) == 0) RemoveMarkerKeepContent(doc, mark);
    else DeleteMarkerWithContent(doc, mark);
    doc.PopFlag();
}

void ApplyHiddenBookmarks(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    doc.PushFlagOn(dfHoldViewUpdates);
    if (TField* f = FirstBookmarkStartingWith(doc, u"_CursorPos_")) {
        int32_t par = 0, offset = 0;
        if (ParseCursorPosBookmark(f->Text, par, offset)) {
            loader.CaretPar = par;
            loader.CaretOffset = offset;
        }
        RemoveMarkerKeepContent(doc, f);
    }
    if (TField* f = FirstBookmarkStartingWith(doc, u"_WritingTarget_")) {
        std::vector<std::u16string_view> parts = SplitAtUnderscores(f->Text);
        if (parts.size() == 5)
            for (int k = 0; k < 3; ++k) DocPropsOf(doc).WritingTarget[k] = DecimalOrZero(parts[size_t(k) + 2]);
        RemoveMarkerKeepContent(doc, f);
    }
    bool collapsed = false;
    while (TField* f = FirstBookmarkStartingWith(doc, u"_collapsedh_")) {
        const int32_t par = f->Range.Start.Par;
        if (par >= 0 && par < doc.ParCount()) SetParAttr(doc.Par(par)->Format, ppCollapsed, 1);
        RemoveMarkerKeepContent(doc, f);
        collapsed = true;
    }
    if (collapsed) DocPropsOf(doc).HasCollapsedHeadings = 1;
    doc.PopFlag();
}

void RenameClashingBookmarks(TDocLoader& loader)
{
    TDoc& doc = *loader.Doc;
    const std::vector<std::u16string>& reserved = DocFileState(&doc).ReservedBookmarkNames;
    bool invalid = false;
    for (int i = 0; i < doc.Markers->Count() && !invalid; ++i) {
        const TField* f = doc.Markers.At(i);
        invalid = f->Kind == mkBookmark && MakeValidBookmarkName(f->Text) != f->Text;
    }
    if (!invalid && reserved.empty()) return;
    RebuildFieldIndex(doc);
    std::vector<TRename> renamed;
    for (int i = doc.Markers->Count() - 1; i >= 0; --i) {
        TField* f = doc.Markers.At(i);
        if (f->Kind != mkBookmark) continue;
        std::u16string valid = MakeValidBookmarkName(f->Text);
        if (valid == f->Text) continue;
        renamed.push_back({f->Text, valid});
        f->Text = std::move(valid);
    }
    if (!renamed.empty()) {
        doc.SetFlag(dfFieldIndexStale, true);
        RebuildFieldIndex(doc);
    }
    if (!reserved.empty()) {
        struct TContext {
            TDoc* Doc;
            const std::vector<std::u16string>* Reserved;
        } context{&doc, &reserved};
        auto taken = [](void* c, const std::u16string& name) {
            auto* x = static_cast<TContext*>(c);
            return NameTaken(*x->Doc, *x->Reserved, name);
        };
        int32_t counter = 0;
        for (int i = 0; i < doc.Markers->Count(); ++i) {
            TField* f = doc.Markers.At(i);
            if (f->Kind != mkBookmark) continue;
            bool clash = false;
            for (const std::u16string& r : reserved) clash = clash || CompareBookmarkNames(r, f->Text) == 0;
            if (!clash) continue;
            std::u16string fresh = ClashFreeBookmarkName(f->Text, counter, taken, &context);
            renamed.push_back({f->Text, fresh});
            f->Text = std::move(fresh);
            doc.SetFlag(dfFieldIndexStale, true);
            RebuildFieldIndex(doc);
        }
    }
    if (renamed.empty()) return;
    for (int i = 0; i < doc.Markers->Count(); ++i) {
        TField* f = doc.Markers.At(i);
        if (f->Kind != mkField) continue;
        if (f->FieldType == ftPageRef || f->FieldType == ftNoteRef) {
            for (const TRename& r : renamed)
                if (RenameReference(f->Text, r)) break;
        } else if (f->FieldType == ftHyperlink) {
            std::u16string address, bookmark, tip;
            ParseHyperlinkInstruction(f->Text, address, bookmark, &tip);
            if (!address.empty() || bookmark.empty()) continue;
            for (const TRename& r : renamed)
                if (bookmark == r.Old) {
                    f->Text = BuildHyperlinkInstruction(address, r.New, tip);
                    break;
                }
        }
    }
}

void RemoveDeferredMarkers(TDocLoader& loader)
{
    if (!loader.DeferredMarkers) return;
    TDoc& doc = *loader.Doc;
    for (int i = loader.DeferredMarkers->Count() - 1; i >= 0; --i) {
        TField* f = loader.DeferredMarkers->Obj<TField>(i);
        if (!doc.Markers->Contains(f)) continue;
        RebuildFieldIndex(doc);
        RemoveMarkerKeepContent(doc, f);
    }
    loader.DeferredMarkers->Clear();
}
