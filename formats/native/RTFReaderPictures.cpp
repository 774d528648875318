// Pictures, shapes, text boxes and their properties.
#include "platform/Inflate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "foundation/Lists.h"
#include "foundation/NameTables.h"
#include "formats/native/DocLoader.h"
#include "formats/native/RTFReaderState.h"
#include "formats/native/TextBoxBlock.h"

namespace {

// Picture data of one group never grows past this.
constexpr size_t MaxPictureBytes = size_t(256) << 20;


// Only the innermost open marker counts, so a shape field with another marker opened inside it
// gives false. Kind is tested first because FieldType has meaning only for a field marker.
bool LastOpenIsShapeField(const TRtfState& s)
{
    TList* open = s.L.OpenMarkers;
    if (!open || open->Count() == 0) return false;
    const TField* f = open->Obj<TField>(open->Count() - 1);
    return f->Kind == mkField && f->FieldType == 95;
}

// What one picture group yields before a shape takes it over. Data holds the group's direct bytes,
// Own those of a nested group. KindSet makes the first kind keyword win, and the scales are
// percentages that stay at 100 when not given.
struct TPictureRead {
    uint8_t Kind = gkNone;
    bool KindSet = false;
    bool Svg = false;
    int32_t Mapping = 8;
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Own;   // the bytes of {\*\jpegdata} or {\*\svgdata}
    int32_t ExtentX = 0, ExtentY = 0, GoalX = 0, GoalY = 0, ScaleX = 100, ScaleY = 100;
    bool Fit = false;
};

// Hexadecimal digits up to the group's closing brace, which is left unread.
// A lone last digit is dropped, so the brace keeps ending the group.
void ReadHexData(std::vector<uint8_t>& out, TRtfState& s)
{
    // Kept outside the outer loop so that a byte whose two digits fall in different buffers is
    // still joined: 4 at the end of one and F at the start of the next give 0x4F.
    int high = -1;
    while (!RtfAtEnd(s)) {
        const uint8_t* p = s.L.Cur;
        const uint8_t* end = s.L.BufEnd;
        while (p < end && *p != '}' && *p != '{' && *p != '\\') {
            uint8_t v = RtfHexValue[*p++];
            // Line breaks, blanks and other characters that are not hex digits are passed over
            // without disturbing a pending first digit.
            if (v == 255) continue;
            if (high < 0) {
                high = v;
            } else {
                // Past the bound the digits are still consumed but no longer stored, so reading
                // goes on to the end of the data.
                if (out.size() < MaxPictureBytes) out.push_back(uint8_t(high << 4 | v));
                high = -1;
            }
        }
        s.L.Cur = p;
        // Stopping before the buffer's end means a brace or backslash was met. Otherwise the
        // buffer ran out and the loop asks for more.
        if (p < end) return;
    }
}

// Takes count raw bytes whatever they are, so braces and backslashes among them don't act as RTF.
// A negative count reads nothing.
void ReadBinary(int32_t count, std::vector<uint8_t>& out, TRtfState& s)
{
    int64_t n = std::max(0, count);
    while (n > 0 && !RtfAtEnd(s)) {
        int64_t take = std::min<int64_t>(n, s.L.BufEnd - s.L.Cur);
        size_t room = MaxPictureBytes > out.size() ? MaxPictureBytes - out.size() : 0;
        out.insert(out.end(), s.L.Cur, s.L.Cur + std::min<int64_t>(take, int64_t(room)));
        // The cursor moves by all the bytes taken, not just those stored. If 100 are there and
        // only 40 fit, 40 are kept and 100 passed, which leaves the reader right behind the binary
        // run.
        s.L.Cur += take;
        n -= take;
    }
}

// zlib data of an SVG picture, inflated within the picture bound.
bool Inflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    return zrv::platform::InflateAll(in.data(), in.size(), out, MaxPictureBytes) == zrv::platform::TInflated::Whole;
}

// Reads the {\pict} group (its header consumed) up to its closing brace.
void ReadPictureGroup(TPictureRead& r, TShape* shape, TRtfState& s)
{
    auto setKind = [&](uint8_t kind) {
        if (!r.KindSet) r.Kind = kind, r.KindSet = true;
    };
    while (!RtfGroupEnds(s)) {
        uint8_t c = *s.L.Cur;
        if (c == '{') {
            int32_t header = 0;
            int32_t dest = FindRtfDestination(s, &header);
            if ((dest == kw_jpegdata || dest == kw_svgdata) && IsRtfStarGroup(s.L.Cur)) {
                s.L.Cur += header;
                r.Own.clear();
                ReadHexData(r.Own, s);
                SkipRtfRest(s);
                // Set directly rather than through setKind: a nested data group overrides a kind
                // named before it, and KindSet then keeps a later \pngblip from changing it back.
                r.Kind = dest == kw_jpegdata ? gkJpeg : gkSvg;
                r.Svg = dest == kw_svgdata;
                r.KindSet = true;
            } else if (dest == kw_picprop && s.Depth < RtfMaxGroupDepth) {
                s.L.Cur += header;
                // Property readers write to s.Shape, so it points at this picture's shape while
                // the group is read. That matters for an inline picture, whose shape is not yet in
                // the state.
                TShape* saved = s.Shape;
                const uint16_t flag = s.Flags & rgPicProp;
                s.Shape = shape;
                s.Flags |= rgPicProp;
                ++s.Depth;
                ReadRtfGroupBody(false, s);
                --s.Depth;
                // Puts back just the rgPicProp bit, so other flags changed while the body was read
                // keep their new value.
                s.Flags = uint16_t((s.Flags & ~rgPicProp) | flag);
                s.Shape = saved;
            } else {
                SkipRtfGroup(s);
            }
            continue;
        }
        if (RtfWordAt(s.L.Cur, s.L.BufEnd)) {
            const int32_t kw = ScanRtfWord(s);
            const int32_t n = RtfTokenParameter(s.Token);
            switch (kw) {
            case kw_emfblip: setKind(gkEmf); break;
            case kw_wmetafile:
                // The mapping mode belongs to the keyword that sets the kind. When a kind is
                // already known, both are left alone.
                if (!r.KindSet) r.Mapping = n;
                setKind(gkEmf);
                break;
            case kw_jpegblip: setKind(gkJpeg); break;
            case kw_pngblip: setKind(gkPng); break;
            case kw_picw: r.ExtentX = n; break;
            case kw_pich: r.ExtentY = n; break;
            case kw_picwgoal: r.GoalX = n; break;
            case kw_pichgoal: r.GoalY = n; break;
            case kw_picscalex: r.ScaleX = std::clamp(n, 1, 1000); break;
            case kw_picscaley: r.ScaleY = std::clamp(n, 1, 1000); break;
            case kw_zoomtofitpage: r.Fit = true; break;
            // After binary data the loop goes on with the rest of the group, while hex data ends
            // it.
            case kw_bin: ReadBinary(n, r.Data, s); break;
            default: break;
            }
            continue;
        }
        if (RtfHexValue[c] != 255) {
            // The rest of the group is the picture's data.
            ReadHexData(r.Data, s);
            SkipRtfRest(s);
            return;
        }
        // A control symbol such as \* is passed as two bytes, so its second character is not taken
        // for data. A blank, a line break or a lone backslash at the buffer's end is one byte.
        s.L.Cur += c == '\\' && s.L.BufEnd - s.L.Cur >= 2 ? 2 : 1;
    }
}

// Gives the shape its picture from what the group held; false when it has none.
bool MakePicture(TPictureRead& r, TShape& shape)
{
    TShapeProps& props = *shape.Props;
    // A horizontal rule is drawn from its own properties and needs no picture data, so it is
    // settled before the test for empty data.
    if (shape.IsHorizontalRule()) {
        SetHorizontalLineShapeProps(props);
        shape.MakeFillColorPicture();
        return true;
    }
    if (!r.KindSet || (r.Data.empty() && r.Own.empty())) return false;
    std::vector<uint8_t> bytes;
    if (r.Svg) {
        // SVG bytes come from Own alone. If they don't inflate completely, the picture counts as
        // missing.
        if (!Inflate(r.Own, bytes)) return false;
    } else if (r.Kind == gkJpeg && !r.Own.empty()) {
        bytes = std::move(r.Own);
    } else {
        bytes = std::move(r.Data);
    }
    if (bytes.empty()) return false;
    TDocGraphic& g = *shape.Picture;
    g.Kind = r.Kind;
    g.MappingMode = r.Mapping;
    g.ExtentX = r.ExtentX;
    g.ExtentY = r.ExtentY;
    g.SetSourceBytes(bytes.data(), int64_t(bytes.size()));
    props.FitMark = r.Fit ? 1 : 0;
    // Without both goal sizes the natural size comes from the pixels at 15 twips each, which is 96
    // per inch: 200 pixels give 3000 twips. The scales read from the group are dropped in that
    // case.
    if (r.GoalX <= 0 || r.GoalY <= 0) {
        props.ScaleX = props.ScaleY = 100;
        int32_t w = 0, h = 0;
        if (!g.GetPixelSize(w, h)) return false;
        props.NaturalWidth = w * 15;
        props.NaturalHeight = h * 15;
        if (IsPictureMemoryHigh()) g.SetUnloaded(true);
    } else {
        props.NaturalWidth = r.GoalX;
        props.NaturalHeight = r.GoalY;
        props.ScaleX = r.ScaleX;
        props.ScaleY = r.ScaleY;
    }
    return true;
}

void AppendObject(TShape* shape, TRtfState& s) { s.L.CurPar->AppendCode(icObject, shape->Handle); }

// Reads blanks, an optional minus and digits, and ignores what follows, so "12abc" gives 12. On
// failure out keeps its old value.
bool ParseNumber(const std::u16string& text, int32_t& out)
{
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = i < text.size() && text[i] == u'-';
    if (negative) ++i;
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
    int64_t v = 0;
    // Capping at each step keeps v * 10 + 9 well within 64 bits however many digits come, and the
    // result also fits once negated.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - u'0'), INT32_MAX);
    out = int32_t(negative ? -v : v);
    return true;
}

// "8;4;(0,0);(21600,0);..." : the complete (x,y) pairs.
void ParseWrapPolygon(const std::u16string& text, TShapeProps& props)
{
    std::vector<int32_t> xy;
    // Stops at 4096 points. Text outside the parentheses is skipped, so the leading "8;4;" never
    // becomes a point: "8;4;(0,0);(21600,0)" gives two points. A pair with an unreadable half is
    // left out whole, which keeps x and y in step.
    for (size_t i = 0; i < text.size() && xy.size() < 2 * 4096; ++i) {
        if (text[i] != u'(') continue;
        size_t close = text.find(u')', i);
        if (close == std::u16string::npos) break;
        std::u16string pair = text.substr(i + 1, close - i - 1);
        size_t comma = pair.find(u',');
        int32_t x = 0, y = 0;
        if (comma != std::u16string::npos && ParseNumber(pair.substr(0, comma), x) &&
            ParseNumber(pair.substr(comma + 1), y)) {
            xy.push_back(x);
            xy.push_back(y);
        }
        i = close;
    }
    // With no usable pair the shape keeps the polygon it had.
    if (!xy.empty()) props.SetWrapPolygon(xy.data(), int(xy.size() / 2));
}

}

void ReadRtfPicture(TRtfState& s)
{
    if (LastOpenIsShapeField(s) && !(s.Flags & rgShape)) {
        SkipRtfRest(s);
        return;
    }
    TDoc& doc = *s.L.Doc;
    // With no shape being read, the picture gets one of its own, which this function must delete
    // until doc.Shapes takes it. Otherwise the picture goes into the enclosing shape, whose reader
    // owns it.
    const bool isNew = s.Shape == nullptr;
    TShape* shape = isNew ? new TShape(&doc) : s.Shape;
    bool ok = false;
    try {
        TPictureRead r;
        ReadPictureGroup(r, shape, s);
        try {
            ok = MakePicture(r, *shape);
        } catch (const EDocReadError&) {
            // Goes on to the outer handler, which frees a new shape. Other standard exceptions
            // cost just the picture, and reading continues.
            throw;
        } catch (const std::exception&) {
            ok = false;   // a picture that cannot be had is dropped
        }
    } catch (...) {
        if (isNew) delete shape;
        throw;
    }
    // Skipped text is tested only now because the group had to be read anyway to get past it. An
    // enclosing shape stays, with Kind gkNone telling ReadRtfShape that there is no picture.
    if (!ok || ((s.Flags & rgSkipText) && isNew)) {
        if (isNew) delete shape;
        else shape->Picture->Kind = gkNone;
        return;
    }
    if (!isNew) return;
    doc.Shapes->Add(shape);
    // A list picture is recorded by handle for the lists and gets no object code in the text.
    if (s.Flags & rgListPicture) {
        shape->Flags |= shPictureBullet;
        s.ListPictures.push_back(shape->Handle);
    } else {
        AppendObject(shape, s);
    }
}

void AddRtfPlaceholderPicture(TRtfState& s)
{
    TDoc& doc = *s.L.Doc;
    auto* shape = new TShape(&doc);
    try {
        // The white fill is there just while the picture is made from it. It is removed afterwards
        // so that the shape itself carries no fill colour.
        shape->Props->SetValue(spFillColor, 0xFFFFFF);
        shape->MakeFillColorPicture();
        shape->Props->RemoveValue(spFillColor);
    } catch (const std::exception&) {
        delete shape;
        return;
    }
    // 1440 twips, one inch each way.
    shape->Props->NaturalWidth = shape->Props->NaturalHeight = 1440;
    doc.Shapes->Add(shape);
    AppendObject(shape, s);
}

void ReadRtfShape(TRtfState& s)
{
    if (RtfInNoteContext(s) || s.Shape) {
        // Only a picture counts here, and it stays in the line.
        TShape* saved = s.Shape;
        // With no current shape, ReadRtfPicture makes a new inline one, and the shape keywords and
        // properties leave the outer shape alone.
        s.Shape = nullptr;
        ReadRtfGroupBody(true, s);
        s.Shape = saved;
        return;
    }
    TDoc& doc = *s.L.Doc;
    auto* shape = new TShape(&doc);
    // Cleared before the body is read, because a shape without text is kept below only if its type
    // is then PictureFrameShapeType.
    shape->Props->RemoveValue(spShapeType);
    // A shape's text is boxed by a black line of three quarters of a point unless it says otherwise.
    InitTextBoxLook(s.ShapeBox);
    s.ShapeBox.Outline = TBorder{15, bsSingle, 0, 0, 0, 0, 0};
    s.Flags |= rgShape;
    s.Shape = shape;
    try {
        ReadRtfGroupBody(true, s);
    } catch (...) {
        s.Shape = nullptr;
        s.Flags &= uint16_t(~rgShape);
        // Paragraphs in ShapeText belong to no document list yet, so they must be freed here along
        // with the shape.
        for (TPar* p : s.ShapeText) delete p;
        s.ShapeText.clear();
        delete shape;
        throw;
    }
    s.Shape = nullptr;
    s.Flags &= uint16_t(~rgShape);
    std::vector<TPar*> text = std::move(s.ShapeText);
    // ReadRtfShapeText takes its text-box path only while ShapeText is empty, so the moved-from
    // vector is cleared explicitly for the next shape.
    s.ShapeText.clear();
    if (!text.empty()) {
        if ((s.Flags & rgSkipText) || LastOpenIsShapeField(s)) {
            for (TPar* p : text) delete p;
            delete shape;
            return;
        }
        TShapeProps& props = *shape->Props;
        const RECT& r = props.Stored;
        SetTextShapeLook(*shape, s.ShapeBox, r.right - r.left, r.bottom - r.top);
        // Pending paragraphs of several shapes lie one after another, in the order the shapes are
        // added, and this count tells them apart: shapes with 2 and 3 paragraphs leave 5 in the
        // list.
        shape->TextParCount = int32_t(text.size());
        s.PendingShapeText.insert(s.PendingShapeText.end(), text.begin(), text.end());
    } else if (shape->Props->GetValue(spShapeType) != PictureFrameShapeType || shape->Picture->Kind == gkNone ||
               shape->Picture->FileName.empty() || (s.Flags & rgSkipText)) {
        // A shape without text is worth keeping only as a picture frame that has a picture and a
        // file name.
        delete shape;
        return;
    }
    doc.Shapes->Add(shape);
    // A picture frame inside a shape field stands in the line as an object code. Other shapes get
    // an anchor in the current paragraph instead.
    if (!shape->TextParCount && LastOpenIsShapeField(s)) {
        shape->Props->WrapMode = wmInline;
        AppendObject(shape, s);
        return;
    }
    if (shape->Props->WrapMode <= 0) shape->Props->WrapMode = wmSquare;
    if (s.Flags & rgHeader) shape->StoryKind = 3;
    AppendShapeAnchor(doc, *s.L.CurPar, *shape);
}

bool ApplyRtfShapeWord(const TRtfToken& t, int32_t kw, TRtfState& s)
{
    // False tells the caller that the word was not used here, either for want of a shape or
    // because it is another keyword.
    if (!s.Shape) return false;
    TShape& shape = *s.Shape;
    // The bound of 253440 either way also keeps right - left and bottom - top far from
    // overflowing.
    const int32_t n = std::clamp(RtfTokenParameter(t), -31680 * 8, 31680 * 8);
    switch (kw) {
    case kw_shpleft: shape.Props->Stored.left = n; break;
    case kw_shptop: shape.Props->Stored.top = n; break;
    case kw_shpright: shape.Props->Stored.right = n; break;
    case kw_shpbottom: shape.Props->Stored.bottom = n; break;
    // The words ending in pg fill Rect, apart from the Stored edges from which the text box's
    // width and height are taken.
    case kw_shpleftpg: shape.Rect.left = n; break;
    case kw_shptoppg: shape.Rect.top = n; break;
    case kw_shprightpg: shape.Rect.right = n; break;
    case kw_shpbottompg: shape.Rect.bottom = n; break;
    case kw_shpwr: shape.Props->WrapMode = std::clamp(n, 0, 5); break;
    case kw_shpwrk: shape.Props->WrapSide = std::clamp(n, 0, 3); break;
    case kw_shpz: shape.Props->ZOrder = n; break;
    default: return false;
    }
    return true;
}

void ReadRtfShapeText(TRtfState& s)
{
    // Any shape's text is read, not only a text box's: other writers box text in rectangles.
    if (!s.Shape) {
        SkipRtfRest(s);
        return;
    }
    TShape* shape = s.Shape;
    // In the body a floating shape keeps its text: a text box.
    if (!(s.Flags & (rgNote | rgHeader | rgSkipText)) && !s.InShapeText &&
        GetParAttr(s.L.CurPar->Format, ppInTable) <= 0 && s.ShapeText.empty() && !LastOpenIsShapeField(s)) {
        // Text still waiting from earlier shapes is set aside while this story is read, and put
        // back once the scope has ended.
        std::vector<TPar*> pending = std::move(s.PendingShapeText);
        s.PendingShapeText.clear();
        {
            TRtfStoryScope scope(s, true, 0);
            scope.BeginStory();
            s.Shape = nullptr;
            // Makes the text of a shape nested in this one take the other path below, as plain
            // paragraphs in this story.
            s.InShapeText = true;
            try {
                ReadRtfGroupBody(false, s);
            } catch (...) {
                s.InShapeText = false;
                throw;
            }
            s.InShapeText = false;
            s.Shape = shape;
            // The last paragraph may lack its \par. Ending it here gives it a mark before the
            // story is taken over.
            if (s.L.CurPar->Length > 0) EndRtfParagraph(s, kw_par);
            TList* story = scope.Story;
            // The paragraph begun after the last mark holds no text.
            int n = story->Count();
            if (n > 1 && story->Obj<TPar>(n - 1)->Length == 0) {
                delete story->Obj<TPar>(n - 1);
                story->Delete(--n);
            }
            for (int i = 0; i < n; ++i) s.ShapeText.push_back(story->Obj<TPar>(i));
            // The paragraphs now belong to ShapeText, so the story gives up its pointers before
            // the scope ends.
            story->Clear();
        }
        s.PendingShapeText = std::move(pending);
        // A single empty paragraph is no text at all. Dropping it lets ReadRtfShape judge the
        // shape by its picture.
        if (s.ShapeText.size() == 1 && s.ShapeText[0]->Length == 0) {
            delete s.ShapeText[0];
            s.ShapeText.clear();
        }
        return;
    }
    // Text-box content stays as paragraphs at the anchor, a block of their own.
    TTextBoxLook look = s.ShapeBox; // a shape in the text has its own
    TList* pars = s.L.Doc->Paragraphs;
    // Ends any paragraph already begun, so the box's text doesn't run on from the text before it.
    if (s.L.CurPar->Length > 0) EndRtfParagraph(s, kw_par);
    const int32_t first = CurParIndex(s.L);
    const int32_t inTable = GetParAttr(s.L.CurPar->Format, ppInTable);
    int32_t end = first;
    {
        TRtfStoryScope scope(s, true, 0);
        s.Shape = nullptr;
        ReadRtfGroupBody(false, s);
        s.Shape = shape;
        if (s.L.CurPar->Length > 0) EndRtfParagraph(s, kw_par);
        end = CurParIndex(s.L);
        // Gives the new paragraphs, the still open one included, the table level of the anchor, so
        // a box in a cell stays in that cell.
        for (int32_t i = std::max(first, 0); i < pars->Count(); ++i)
            SetParAttr(pars->Obj<TPar>(i)->Format, ppInTable, inTable);
    }
    std::vector<TPar*> box;
    // The paragraph at end is the one still open after the box and is left out: with first 10 and
    // end 12 the box is 10 and 11.
    for (int32_t i = std::max(first, 0); i < end && i < pars->Count(); ++i) box.push_back(pars->Obj<TPar>(i));
    const TShapeProps& props = *shape->Props;
    look.Width = props.Stored.right - props.Stored.left;
    look.Left = props.Stored.left;
    const int32_t posh = props.GetValue(spPosH);
    // Positions 1, 2, 3 and 5 name a side or the centre. With any other value the box is placed by
    // its Left offset.
    look.Align = posh == 1 ? tbaLeft : posh == 2 ? tbaCentre : (posh == 3 || posh == 5) ? tbaRight : tbaOffset;
    look.FromPageEdge = props.GetValue(spPosRelH) == 1;
    TDoc& doc = *s.L.Doc;
    // A section is passed on just for body text outside tables, and it is the last one, where
    // reading currently stands.
    const bool inBody = inTable <= 0 && !(s.Flags & (rgNote | rgHeader)) && doc.Sections->Count() > 0;
    ApplyTextBoxLook(box, look, inBody ? doc.Sections.At(doc.Sections->Count() - 1) : nullptr);
}

// The name waits in the state for the value group that follows, where ReadRtfShapePropertyValue
// looks it up.
void ReadRtfShapePropertyName(TRtfState& s) { ReadRtfTextInto(&s.ShapePropName, nullptr, s); }

void ReadRtfShapePropertyValue(TRtfState& s)
{
    const bool noteContext = RtfInNoteContext(s) || !s.Shape;
    const int32_t number = FindShapePropertyNumber(s.ShapePropName);
    const int32_t look = noteContext ? -1 : TextBoxPropertyNumber(s.ShapePropName);
    // A property known to the text box look but not to the shape goes to ShapeBox alone.
    if (look >= 0 && number < 0) {
        std::u16string text;
        ReadRtfTextInto(&text, nullptr, s);
        int32_t value = 0;
        if (s.Shape && ParseNumber(text, value)) SetTextBoxDrawingProperty(look, value, s.ShapeBox);
        return;
    }
    // In a note, or with no current shape, just the picture itself counts, unless these are the
    // properties of a picture group.
    if (number < 0 || (noteContext && number != spPib && !(s.Flags & rgPicProp))) {
        SkipRtfRest(s);
        return;
    }
    if (number == spPib) {
        // This value is a nested group holding a picture, so it is read as a group body and not as
        // text.
        ReadRtfGroupBody(false, s);
        return;
    }
    std::u16string text;
    ReadRtfTextInto(&text, nullptr, s);
    // Tested after the text is read, so the value is consumed even when there is no shape to
    // receive it.
    if (!s.Shape) return;
    if (number == spWrapPolygonVertices) {
        ParseWrapPolygon(text, *s.Shape->Props);
        return;
    }
    int32_t value = 0;
    if (!ParseNumber(text, value)) return;
    s.Shape->Props->SetValue(number, value);
    // A property known to both is stored twice, since the shape and its text box look are kept
    // separately.
    if (look >= 0) SetTextBoxDrawingProperty(look, value, s.ShapeBox);
}
