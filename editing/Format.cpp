#include "editing/Format.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"

TFormatServices FormatServices;

namespace {

struct TFragmentReleaser {
    void operator()(TCompoundFragment* f) const { ReleaseCompoundFragment(f); }
};
using TFragmentPtr = std::unique_ptr<TCompoundFragment, TFragmentReleaser>;

// The ranges an operation works on: the fragment normalised, or the one range.
TFragmentPtr TargetRanges(const TCompoundFragment* fragment, const TDocRange* range)
{
    TFragmentPtr f(range ? NewCompoundFragmentFromRange(*range)
                         : fragment ? CloneCompoundFragment(*fragment) : NewCompoundFragment());
    f->Normalize();
    return f;
}

void KeepSelectionAfter(TDoc& doc)
{
    TPostActions* pa = GetPostActions(&doc);
    pa->Selection->AssignRanges(SelectionRanges(doc));
    pa->Caret = CaretOf(doc);
}

int32_t Defined(int32_t v)
{
    return v == PropUndefined ? 0 : v;
}

} // namespace

// ---- paragraphs ---------------------------------------------------------------------------------

void FormatParagraphs(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                      const TParFormat& format)
{
    if (IsParFormatUndefined(format))
        return;
    TFragmentPtr ranges = TargetRanges(fragment, range);
    for (int i = 0; i < ranges->Count(); ++i) {
        const TDocRange r = ranges->GetRange(i);
        auto* rec = new TFormatParsOperation(&doc);
        const int32_t last = std::min(r.End.Par, doc.ParCount() - 1);
        for (int32_t p = std::max(r.Start.Par, 0); p <= last; ++p) {
            const TParFormat& cur = doc.Par(p)->Format;
            const TParFormat& src = IsRowEndMark(doc, p) && !doc.Flag(dfTableToTextFormatting) ? TableParFormat
                                                                                              : format;
            rec->BeginParagraph(p);
            const bool hasF = !IsParAttrUndefined(src, ppFirstIndent);
            const bool hasL = !IsParAttrUndefined(src, ppLeftIndent);
            const int32_t curF = Defined(GetParAttr(cur, ppFirstIndent));
            const int32_t curL = Defined(GetParAttr(cur, ppLeftIndent));
            int32_t newF = curF, newL = curL;
            if (hasF && hasL) {
                newF = GetParAttr(src, ppFirstIndent);
                newL = GetParAttr(src, ppLeftIndent);
            } else if (hasL) {
                // A given left indent of a hanging paragraph places its first line.
                newL = GetParAttr(src, ppLeftIndent);
                if (curF < 0)
                    newL -= curF;
            } else if (hasF) {
                const int32_t base = curL + std::min(curF, 0);
                newF = GetParAttr(src, ppFirstIndent);
                newL = newF < 0 ? base - newF : base;
            }
            if (newF != GetParAttr(cur, ppFirstIndent))
                rec->AddChange(ppFirstIndent, newF);
            if (newL != GetParAttr(cur, ppLeftIndent))
                rec->AddChange(ppLeftIndent, newL);
            for (int a = ppLineSpacing; a < ParPropCount; ++a) {
                if (a == ppCollapsed || IsParAttrUndefined(src, a))
                    continue;
                const int32_t v = GetParAttr(src, a);
                if (v != GetParAttr(cur, a))
                    rec->AddChange(a, v);
            }
            rec->EndParagraph();
        }
        if (rec->IsEmpty())
            delete rec;
        else
            ExecuteRecord(&doc, rec);
    }
    KeepSelectionAfter(doc);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterFormatOperations()
{
    FormatParagraphsHook = [](TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                              const TParFormat& format) { FormatParagraphs(doc, fragment, range, format); };
    RegisterOperation(1, {[](TDoc* doc, TOperationCall& call) {
                              const auto* format = static_cast<const TParFormat*>(call.A[2]);
                              if (format)
                                  FormatParagraphs(*doc, static_cast<const TCompoundFragment*>(call.A[0]),
                                                   static_cast<const TDocRange*>(call.A[1]), *format);
                          },
                          nullptr, nullptr});
}
