#pragma once
// A document model as text, with every handle replaced by what it refers to,
// so that two documents read from different files compare as strings.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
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
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "formats/native/FontRefs.h"
#include "foundation/Lists.h"
#include "platform/Unicode.h"

namespace zrv::test {

struct TModelTextOptions {
    // Picture bytes compare exactly (for writers that keep them); otherwise size and layout only.
    bool PictureBytes = true;
    // A metafile stands for its PNG rendering (what the compact writer keeps of it).
    bool MetafilesAsPng = false;
};

// Character styles serve the reading only (the writer keeps their look, not their numbers):
// the character-style property is left out.
class TModelText {
public:
    TModelText(TDoc* doc, TModelTextOptions options = {}) : FDoc(doc), FOptions(options) {}

    std::string Text()
    {
        Document();
        Styles();
        // Header and footer stories follow their sections: their order in the story is the writer's.
        for (int32_t p = 0; p < FDoc->ParCount(); ++p)
            if (FDoc->StoryOfParagraph(p) != stHeaders) Paragraph(p);
        Out += "sections:\n";
        for (int i = 0; i < FDoc->Sections->Count(); ++i) Section(*FDoc->Sections.At(i));
        Out += "lists:\n";
        for (int32_t handle : FListOrder) List(handle);
        Out += "shapes:\n";
        for (int i = 0; i < FDoc->Shapes->Count(); ++i) {
            TShape* s = FDoc->Shapes.At(i);
            Out += "  ";
            Shape(s);
            Out += "\n";
        }
        return Out;
    }

private:
    TDoc* FDoc;
    TModelTextOptions FOptions;
    std::map<int32_t, int> FMarkerNumbers;
    std::vector<int32_t> FListOrder;

    static std::string N(int64_t v) { return std::to_string(v); }
    static std::string U8(const std::u16string& s) { return zrv::platform::Utf16ToUtf8(s); }

    std::string FontName(int32_t handle)
    {
        if (handle == PropUndefined) return "-";
        std::u16string name;
        bool symbol = false;
        if (!GetRegFontInfo(handle, name, symbol)) return "?" + N(handle);
        return U8(name) + (symbol ? "(sym)" : "");
    }

    std::string CharProp(int k, int32_t v)
    {
        if (v == PropUndefined) return "-";
        if (k == cpFont) return FontName(v);
        return N(v);
    }

    std::string CharFormat(const TCharFormat& f)
    {
        std::string s;
        for (int k = 0; k < CharPropCount; ++k)
            if (f[k] != PropUndefined && k != cpCharStyle) s += N(k) + "=" + CharProp(k, f[k]) + " ";
        return s;
    }

    std::string Border(const TBorder& b)
    {
        return "[" + N(b.Width) + "," + N(b.Style) + "," + N(b.Color) + "," + N(b.Spacing) + "]";
    }

    std::string ListName(int32_t handle)
    {
        if (handle <= 0) return N(handle);
        for (size_t i = 0; i < FListOrder.size(); ++i)
            if (FListOrder[i] == handle) return "L" + N(int64_t(i));
        FListOrder.push_back(handle);
        return "L" + N(int64_t(FListOrder.size() - 1));
    }

    std::string ParFormat(const TParFormat& f)
    {
        std::string s;
        for (int k = 0; k < ParPropCount; ++k) {
            if (IsParAttrUndefined(f, k)) continue;
            const int32_t v = GetParAttr(f, k);
            s += N(k) + "=";
            if (k == ppTabs && v > 0 && v < TabManager().Count()) {
                const TTabTable* t = TabManager().Table(v);
                s += "{";
                for (int i = 0; i < t->Count(); ++i) s += N(t->Stop(i)) + ",";
                s += "}";
            } else if (k == ppBorders && v > 0) {
                for (const TBorder& b : GetBorderSet(v).B) s += Border(b);
            } else if (k == ppList) {
                s += ListName(v);
            } else {
                s += N(v);
            }
            s += " ";
        }
        return s;
    }

    void Document()
    {
        const TDocProps& p = DocPropsOf(*FDoc);
        // Saving records who saved and when: last author and revision time are left out.
        Out += "doc: author=" + U8(FDoc->Author) + " created=" + std::to_string(int64_t(FDoc->CreationTime * 86400)) +
               " printed=" + std::to_string(int64_t(p.PrintTime * 86400)) + " title=" + U8(p.Title) +
               " subject=" + U8(p.Subject) + " manager=" + U8(p.Manager) + " company=" + U8(p.Company) +
               " category=" + U8(p.Category) + " keywords=" + U8(p.Keywords) + " comments=" + U8(p.Comments) +
               " version=" + N(p.Version) + " counts=" + N(p.Pages) + "," + N(p.Words) + "," + N(p.Chars) + "," +
               N(p.CharsWithSpaces) + " zoom=" + N(FDoc->Zoom) + "/" + N(p.ZoomMode) + " deftab=" + N(FDoc->DefaultTab) +
               " hyph=" + N(FDoc->AutoHyphenate) + "," + N(p.HyphenateCaps) + "," + N(FDoc->HyphenationZone) + "," +
               N(p.ConsecutiveHyphens) + " deflang=" + N(p.DefaultLanguage) + " separators=" + N(p.FootnoteSeparator) +
               N(p.EndnoteSeparator) + " target=" + N(p.WritingTarget[0]) + "," + N(p.WritingTarget[1]) + "," +
               N(p.WritingTarget[2]) + "\n";
        for (int k = 0; k < 2; ++k) Out += "  notemark" + N(k) + ": " + CharFormat(FDoc->NoteMarkFormat[k]) + "\n";
    }

    void Styles()
    {
        auto* styles = FDoc->StyleList;
        Out += "styles:\n";
        if (!styles) return;
        for (int i = 0; i < styles->Count(); ++i) {
            const TStyle* s = styles->Style(i);
            Out += "  " + N(i) + " " + U8(s->Name) + " id=" + N(s->BuiltInId) + " base=" + N(s->BasedOn) +
                   " next=" + N(s->NextStyle) + " key=" + N(s->HotKey) + " c: " + CharFormat(s->CharFormat) +
                   " p: " + ParFormat(s->ParFormat) + "\n";
        }
    }

    std::string Marker(TField* f)
    {
        if (!f) return "?";
        auto it = FMarkerNumbers.find(f->Handle);
        if (it != FMarkerNumbers.end()) return "M" + N(it->second);
        const int n = int(FMarkerNumbers.size());
        FMarkerNumbers.emplace(f->Handle, n);
        std::string s = "M" + N(n) + "{kind" + N(f->Kind);
        switch (f->Kind) {
        case mkField: s += " type" + N(f->FieldType) + " " + U8(f->Text); break;
        case mkBookmark: s += " " + U8(f->Text) + " flags" + N(f->Flags & mfHiddenBookmark); break;
        case mkNoteBody: s += " note" + N(f->NoteKind); break;
        case mkNoteRef:
            s += " auto" + N(f->Flags & mfAutoNumber) + " " + U8(f->MarkText);
            if (f->Partner) s += " body" + N(f->Partner->NoteKind);
            break;
        case mkShapeAnchor: {
            s += " ";
            Shape(ShapeOfHandle(f->Shape), &s);
            break;
        }
        case mkDropCap:
            if (auto* d = dynamic_cast<TDropCapSettings*>(f->Object))
                s += " pos" + N(d->Position) + " lines" + N(d->Lines) + " dist" + N(d->Distance) + " lh" +
                     N(d->LineHeight);
            break;
        default: break;
        }
        return s + "}";
    }

    void Shape(TShape* s, std::string* to = nullptr)
    {
        std::string& out = to ? *to : Out;
        if (!s) {
            out += "shape?";
            return;
        }
        out += "shape(";
        if (const TShapeProps* p = s->Props) {
            out += "nat" + N(p->NaturalWidth) + "x" + N(p->NaturalHeight) + " scale" + N(p->ScaleX) + "," +
                   N(p->ScaleY) + " fit" + N(p->FitMark) + " wrap" + N(p->WrapMode) + "," + N(p->WrapSide) + " z" +
                   N(p->ZOrder) + " rect" + N(p->Stored.left) + "," + N(p->Stored.top) + "," + N(p->Stored.right) + "," +
                   N(p->Stored.bottom) + " props";
            for (int k = 0; k < p->PairCount(); ++k) out += " " + N(p->PairNumber(k)) + ":" + N(p->PairValue(k));
            if (p->HasWrapPolygon()) {
                out += " poly";
                for (int i = 0; i < p->WrapPointCount(); ++i) {
                    int32_t x, y;
                    p->GetWrapPoint(i, x, y);
                    out += " " + N(x) + "," + N(y);
                }
            }
        }
        if (s->TextParCount) out += " text" + N(s->TextParCount);
        if (TDocGraphic* g = s->Picture) {
            out += " picture";
            if (FOptions.PictureBytes) {
                int kind = g->Kind;
                std::vector<uint8_t> bytes;
                if (FOptions.MetafilesAsPng && kind == gkEmf) {
                    g->MakePngData();
                    bytes = g->PngData;
                    kind = gkPng;
                } else {
                    bytes = g->ReadSource();
                }
                uint64_t h = 1469598103934665603ull;
                for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
                out += " kind" + N(kind) + " bytes" + N(int64_t(bytes.size())) + " hash" + std::to_string(h);
            }
        }
        out += ")";
    }

    std::string Stream(const TPar& par)
    {
        std::string s;
        const uint8_t* d = par.Content.Data();
        const int32_t n = par.Content.Length();
        for (int32_t i = 0; i + 1 < n;) {
            if (TPar::IsCodeAt(d + i) && i + InlineCodeSize <= n) {
                const uint8_t code = TPar::CodeOf(d + i);
                const int32_t arg = TPar::ArgOf(d + i);
                i += InlineCodeSize;
                if (code == cpCharStyle) continue;
                if (code < CharPropCount) {
                    s += "[" + N(code) + "=" + CharProp(code, arg) + "]";
                    continue;
                }
                switch (code) {
                case icSpecial: s += "[sc" + N(arg) + "]"; break;
                case icSectionEnd: s += "[sect]"; break;
                case icCellEnd: s += "[cell]"; break;
                case icRowEnd: s += "[row]"; break;
                case icObject: Shape(ShapeOfHandle(arg), &s); break;
                case icMarkStart: s += "<" + Marker(FieldOfHandle(arg)); break;
                case icMarkEnd: s += Marker(FieldOfHandle(arg)) + ">"; break;
                default: s += "[" + N(code) + "?]"; break;
                }
            } else {
                const char16_t c = char16_t(d[i] | d[i + 1] << 8);
                i += 2;
                if (c >= 32 && c < 127) s.push_back(char(c));
                else s += "\\u" + N(c) + " ";
            }
        }
        return s;
    }

    void Row(int32_t p)
    {
        const TPar* par = FDoc->Par(p);
        if (par->Content.Length() < int32_t(InlineCodeSize)) return;
        const uint8_t* d = par->Content.Data();
        for (int32_t i = 0; i + InlineCodeSize <= par->Content.Length();) {
            if (TPar::IsCodeAt(d + i)) {
                if (TPar::CodeOf(d + i) == icRowEnd)
                    if (const TTableRow* r = TableRowOfHandle(TPar::ArgOf(d + i))) {
                        Out += "  row: align" + N(r->Alignment) + " left" + N(r->Left) + " h" + N(r->Height) + " pw" +
                               N(r->PreferredWidth) + " pad" + N(r->PaddingLeft) + "," + N(r->PaddingTop) + "," +
                               N(r->PaddingRight) + "," + N(r->PaddingBottom) + " shade" + N(r->Shading) + " keep" +
                               N(r->KeepTogether) + " hdr" + N(r->HeaderRow) + " cells";
                        for (int c = 0; c < std::clamp(r->CellCount, 0, MaxTableCells); ++c) {
                            const TTableCell& cell = r->Cells[c];
                            Out += " (" + N(cell.RightEdge) + " pad" + N(cell.PaddingLeft) + "," + N(cell.PaddingTop) +
                                   "," + N(cell.PaddingRight) + "," + N(cell.PaddingBottom) + " rel" +
                                   N(cell.RelativeWidth) + " va" + N(cell.VerticalAlign) + " merge" +
                                   N(cell.MergeStart) + N(cell.Merged) + " shade" + N(cell.Shading);
                            for (const TBorder& b : cell.Borders) Out += Border(b);
                            Out += ")";
                        }
                        Out += "\n";
                    }
                i += InlineCodeSize;
            } else {
                i += 2;
            }
        }
    }

    void Paragraph(int32_t p)
    {
        TPar* par = FDoc->Par(p);
        par->Normalize();
        const int story = FDoc->StoryOfParagraph(p);
        Out += (story == stHeaders ? std::string("  H") : "P" + N(p)) + " s" + N(story) + " {" + ParFormat(par->Format) + "} " + Stream(*par);
        if (par->LabelPar) Out += "  label: " + Stream(*par->LabelPar);
        Out += "\n";
        Row(p);
    }

    void Section(const TSection& s)
    {
        const TPageSetup& g = s.PageSetup;
        Out += "  section " + N(s.FirstPar) + "-" + N(s.LastPar) + " page" + N(g.Width) + "x" + N(g.Height) + " land" +
               N(g.Landscape) + " marg" + N(g.LeftMargin) + "," + N(g.RightMargin) + "," + N(g.TopMargin) + "," +
               N(g.BottomMargin) + " hf" + N(g.HeaderDistance) + "," + N(g.FooterDistance) + " mirror" +
               N(g.MirrorMargins) + " facing" + N(g.OddEvenPages) + " title" + N(g.DifferentFirstPage) + " endn" +
               N(g.SuppressEndnotes) + " lines" + N(g.LineNumberCountBy) + "," + N(g.LineNumberDistance) + "," +
               N(g.LineNumberStart) + "," + N(g.LineNumberRestart) + " break" + N(s.Format.BreakKind) + " cols" +
               N(s.Format.ColumnCount) + "," + N(s.Format.EqualWidth) + "," + N(s.Format.Spacing) + "," +
               N(s.Format.LineBetween);
        if (!s.Format.EqualWidth)
            for (int c = 0; c < std::clamp(s.Format.ColumnCount, 0, MaxColumns); ++c)
                Out += " w" + N(s.Format.Columns[c].Width) + "/" + N(s.Format.Columns[c].SpaceAfter);
        Out += " pgn" + N(s.PageNumberFormat) + "," + N(s.PageNumberStart);
        for (const TNoteSettings* n : {&s.Footnotes, &s.Endnotes})
            Out += " notes" + N(n->Position) + "," + N(n->NumberFormat) + "," + N(n->StartNumber) + "," + N(n->Restart);
        Out += "\n";
        for (int k = 0; k < HeaderFooterCount; ++k) {
            TField* f = s.HeadersFooters[k] ? FieldOfHandle(s.HeadersFooters[k]) : nullptr;
            if (!f) continue;
            Out += "  hf" + N(k) + " " + Marker(f) + "\n";
            const TDocRange r = GetFieldRange(*FDoc, *f);
            for (int32_t p = r.Start.Par; p <= r.End.Par && p >= 0 && p < FDoc->ParCount(); ++p) Paragraph(p);
        }
    }

    void List(int32_t handle)
    {
        const TAutoList* list = ListOfHandle(handle);
        if (!list) return;
        Out += "  " + ListName(handle) + " simple" + N(list->IsSimple()) + "\n";
        for (int l = 0; l < list->UsedLevelCount(); ++l) {
            const TListLevel& v = list->Levels[l];
            std::string text;
            for (char16_t c : v.LevelText) text += c < 32 || c > 126 ? "\\" + N(c) + " " : std::string(1, char(c));
            Out += "    " + N(l) + " start" + N(v.Start) + " style" + N(v.NumberStyle) + " align" + N(v.Alignment) +
                   " follow" + N(v.Follow) + " norestart" + N(v.NoRestart) + " legal" + N(v.Legal) + " text'" + text +
                   "' pic" + N(v.PictureBullet != 0) + " c: " + CharFormat(v.NumberFormat) + " p: " +
                   ParFormat(v.ParFormat) + "\n";
        }
    }

public:
    std::string Out;
};

inline std::string ModelText(TDoc* doc, TModelTextOptions options = {}) { return TModelText(doc, options).Text(); }

}
