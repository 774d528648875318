#include "editing/Envelope.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "editing/StyleImport.h"
#include "editing/StylesLists.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/LineInternal.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"

namespace {

const TEnvelopeOptions& Envelopes()
{
    static const TEnvelopeOptions defaults;
    const TOptionsHolder* holder = GetOptionsHolder();
    return holder ? holder->Envelopes : defaults;
}

// Whole twips of a share in hundredths of a per cent.
int32_t Share(int32_t length, int32_t hundredths)
{
    return int32_t((int64_t(length) * hundredths + (hundredths >= 0 ? 5000 : -5000)) / 10000);
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

std::u16string WithoutTrailingLineEnds(std::u16string s)
{
    while (!s.empty() && IsLineEnd(s.back()))
        s.pop_back();
    return s;
}

// Six empty stories of the caret's section: a paragraph with a tiny mark each.
void GiveEmptyHeadersAndFooters(TDoc& doc, TSection& section)
{
    auto* record = new TInsertStoryParsOperation(&doc, stHeaders);
    int32_t slots[HeaderFooterCount];
    for (int k = 0; k < HeaderFooterCount; ++k) {
        TField* f = NewFieldOfKind(mkHeaderFooter);
        TPar* p = NewParagraph(&doc);
        p->Format = DefaultParFormat;
        p->AppendCode(icMarkStart, f->Handle);
        p->AppendCode(cpSize, 2);
        p->AppendCode(icSpecial, scParMark);
        p->AppendCode(icMarkEnd, f->Handle);
        p->Normalize();
        record->AddParagraph(p);
        slots[k] = f->Handle;
    }
    doc.PushFlagOn(dfInsertMovesAllMarkers);
    ExecuteRecord(&doc, record);
    doc.PopFlag();
    SetSectionHeaders(doc, &section, slots);
    doc.SetFlag(dfTypingFormatFollows, false);
}

// The envelope styles from the address-font document, else made here.
void EnsureEnvelopeStyles(TDoc& doc)
{
    TOptionsHolder* holder = GetOptionsHolder();
    if (holder)
        if (TDoc* fonts = holder->OpenEnvelopeAddressDocument(holder->Envelopes.AddrFont)) {
            if (auto* styles = dynamic_cast<TStyleList*>(fonts->StyleList))
                ImportBuiltInStyles(doc, *styles, {bsEnvelopeAddress, bsEnvelopeReturn}, false);
            OptionsHooks().FreeDocument(fonts);
        }
    for (int id : {bsEnvelopeAddress, bsEnvelopeReturn})
        EnsureBuiltInStyle(doc, id);
    // Without an address-font document the styles are made: 12 and 10 points on Normal.
    TNewBuiltInStyles made(doc);
    for (int id : {bsEnvelopeAddress, bsEnvelopeReturn})
        if (FindBuiltInStyle(made.Work(), id) < 0)
            made.Add(id).CharFormat[cpSize] = id == bsEnvelopeAddress ? 24 : 20;
    made.Apply();
}

// The height the block's paragraphs take at the page's text width: the first line's times the lines.
int32_t BlockHeight(TDoc& doc, int32_t first, int32_t last, int32_t width)
{
    int32_t lines = 0, lineHeight = 0;
    for (int32_t p = first; p <= last; ++p) {
        TPar& par = *doc.Par(p);
        ResetLines(par, true, TwipsToLayoutPixels(doc, width));
        if (lineHeight == 0 && par.Lines && par.Lines->Count() > 0)
            lineHeight = LayoutPixelsToTwips(doc, par.Lines->Obj<TLine>(0)->Height);
        lines += std::max(LineCount(par), 1);
    }
    return lineHeight * lines;
}

// One address block at the caret; its height with the space before it.
int32_t InsertEnvelopeAddress(TDoc& doc, const std::u16string& text, int style, int32_t left, int32_t spaceBefore,
                              int32_t pageWidth)
{
    const TDocPos start = CaretOf(doc);
    doc.PushFlagOn(dfKeepTypingLanguage);
    InsertPlainText(doc, TPlainText(text), start, 0);
    doc.PopFlag();
    const TDocPos end = CaretOf(doc);
    // A block that ends with a line end leaves the caret in the paragraph after it.
    const int32_t last = end.Par > start.Par && end.Offset == 0 ? end.Par - 1 : end.Par;
    TDocRange range{};
    SetDocRange(start.Par, 0, last, std::max(doc.GetParLength(last) - 1, 0), range);
    auto* styles = static_cast<TStyleList*>(doc.StyleList);
    const int index = styles ? FindBuiltInStyle(*styles, style) : -1;
    if (index >= 0) {
        ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, index);
        TCharFormat f = styles->Style(index)->CharFormat;
        FillUndefinedCharProps(f, DefaultCharFormat);
        FormatCharacters(doc, nullptr, &range, 0, f);
    }
    int32_t height = BlockHeight(doc, start.Par, last, pageWidth);
    TParFormat format;
    SetParFormatUndefined(format);
    SetParAttr(format, ppLeftIndent, left);
    FormatParagraphs(doc, nullptr, &range, format);
    if (spaceBefore >= 0) {
        SetParFormatUndefined(format);
        SetParAttr(format, ppSpaceBefore, spaceBefore);
        TDocRange first{};
        SetDocRange(start.Par, 0, start.Par, 0, first);
        FormatParagraphs(doc, nullptr, &first, format);
        height += spaceBefore;
    }
    SetDocPos(end.Par, end.Offset, CaretOf(doc));
    return height;
}

void InsertEnvelopeRoutine(TDoc& doc, const TOpInsertEnvelope& args)
{
    if (!args.Delivery)
        return;
    const TEnvelopeOptions& o = Envelopes();
    EnsureDefaultSection(doc);
    UpdateSectionRanges(doc);
    TDocPos caret = GetSelStartOrCaret(doc);
    TSection* section = SectionOfParagraph(doc, caret.Par);
    if (!section)
        return;
    if (caret.Par != section->FirstPar || doc.GetParLength(caret.Par) > 1 ||
        (args.KeepSections == 0 && doc.Sections->Count() == 1)) {
        TMemory text;
        AddSectionBreakText(text, 1);
        doc.PushFlagOn(dfKeepTypingLanguage);
        TypeText(doc, TPlainText(text), 0);
        doc.PopFlag();
        UpdateSectionRanges(doc);
        caret = CaretOf(doc);
        section = SectionOfParagraph(doc, caret.Par);
        if (!section)
            return;
    }
    GiveEmptyHeadersAndFooters(doc, *section);

    TPageSetup page;
    SetPageSetupDefault(page);
    page.Width = o.Width;
    page.Height = o.Height;
    page.Landscape = 1;
    page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0;
    page.HeaderDistance = page.FooterDistance = 0;
    ClampPageSetup(page);
    UpdateSectionRanges(doc);
    TDocRange sectionRange{};
    SetDocRange(section->FirstPar, 0, section->LastPar, 0, sectionRange);
    ChangePageSettings(doc, page, sectionRange);
    TSectionFormat single;
    SetSectionFormatDefault(single);
    single.BreakKind = section->Format.BreakKind;
    SetSectionFormats(doc, sectionRange, single);

    EnsureEnvelopeStyles(doc);
    CaretOf(doc) = caret;
    int32_t returnHeight = 0;
    const std::u16string returnText = args.Return ? WithoutTrailingLineEnds(*args.Return) : std::u16string();
    if (!returnText.empty())
        returnHeight = InsertEnvelopeAddress(doc, returnText + u"\r\n", bsEnvelopeReturn, Share(o.Width, o.RALeft),
                                             Share(o.Height, o.RATop), o.Width);
    const int32_t deliveryTop = std::max(0, Share(o.Height, o.DATop) - returnHeight);
    InsertEnvelopeAddress(doc, WithoutTrailingLineEnds(*args.Delivery), bsEnvelopeAddress, Share(o.Width, o.DALeft),
                          deliveryTop, o.Width);
    doc.SetFlag(dfKeepTypingFormat, false);
    SetPostActionCaret(doc, CaretOf(doc));
    ResetPostActionSelection(doc);
}

} // namespace

bool IsEnvelopeParagraph(TDoc& doc, const TPar* par)
{
    auto* styles = static_cast<TStyleList*>(doc.StyleList);
    if (!par || !styles || IsParAttrUndefined(par->Format, ppStyle))
        return false;
    const int32_t s = GetParAttr(par->Format, ppStyle);
    if (s < 0 || s >= styles->Count())
        return false;
    const int id = styles->Style(s)->BuiltInId;
    return id == bsEnvelopeAddress || id == bsEnvelopeReturn;
}

void InsertEnvelope(TDoc& doc, const std::u16string& deliveryAddress, const std::u16string& returnAddress,
                    uint8_t keepSections)
{
    PerformOperation(&doc, TOpInsertEnvelope{&deliveryAddress, &returnAddress, keepSections});
}

int32_t CountEnvelopePages(TDoc& doc)
{
    int32_t count = 0;
    for (int32_t i = PageCount(doc) - 1; i >= 1; --i) {
        TPage* page = PageAt(doc, i);
        bool envelope = false;
        if (TList* lines = page ? page->CollectLines(AreaBit(arBody)) : nullptr) {
            for (int k = lines->Count() - 1; k >= 0 && !envelope; --k)
                envelope = IsEnvelopeParagraph(doc, lines->Obj<TLine>(k)->Paragraph);
            lines->Release();
        }
        if (!envelope)
            break;
        ++count;
    }
    return count;
}

void RegisterEnvelopeOperations()
{
    RegisterOperation(opInsertEnvelope, {[](TDoc* doc, TOperationCall& call) {
                          InsertEnvelopeRoutine(*doc, call.Args<TOpInsertEnvelope>());
                      },
                      nullptr, nullptr});
}
