// The reveal report's links that act on the document, given to the panel.
#include "shell/RevealLinks.h"

#include "commands/RevealActions.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "layout/Caret.h"
#include "layout/FormattingCensus.h"
#include "shell/DocForm.h"
#include "shell/RevealPanel.h"
#include "shell/RevealReport.h"

bool RevealLinkClick(TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges)
{
    std::vector<TDocRange> target = ranges;
    // Links without ranges of their own stand for the report's scope.
    if (target.empty()) {
        TCompoundFragment scope;
        int kind = 0;
        if (RevealScopeOf(doc, CensusOptions.WholeDocument, kind, scope))
            for (int i = 0; i < scope.Count(); ++i)
                target.push_back(scope.GetRange(i));
    }
    TDocPos moveTo{};
    if (!RunRevealLink(doc, id, id2, target, moveTo))
        return false;
    if (moveTo.Par >= 0 && moveTo.Par < doc.ParCount()) {
        SelectionOf(doc).SetSingleRange(moveTo.Par, moveTo.Offset, moveTo.Par, moveTo.Offset);
        SelectionChanged(doc);
        if (FormOf(&doc))
            ScrollToCaret(doc, smUpperHalf);
    }
    return true;
}

void InstallRevealLinks()
{
    RevealPanelHooks().LinkClick = [](TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges,
                                      POINT) { return RevealLinkClick(doc, id, id2, ranges); };
}
