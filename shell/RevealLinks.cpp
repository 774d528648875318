// The reveal report's links that act on the document, given to the panel.
#include "shell/RevealLinks.h"

#include "commands/RevealActions.h"
#include "commands/StylePanelCommands.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "document/Selection.h"
#include "layout/Caret.h"
#include "layout/FormattingCensus.h"
#include "shell/DocForm.h"
#include "shell/RevealPanel.h"
#include "shell/RevealReport.h"

namespace {

void MoveCaretTo(TDoc& doc, TDocPos to)
{
    if (to.Par < 0 || to.Par >= doc.ParCount())
        return;
    SelectionOf(doc).SetSingleRange(to.Par, to.Offset, to.Par, to.Offset);
    SelectionChanged(doc);
    if (FormOf(&doc))
        ScrollToCaret(doc, smUpperHalf);
}

} // namespace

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
    MoveCaretTo(doc, moveTo);
    return true;
}

bool ApplyComparedFormatting(TDoc& doc, int32_t from, const TRevealLinks& links)
{
    if (from != 1 && from != 2)
        return false;
    const auto it = links.Fragments.find(from == 1 ? u"cmp/2" : u"cmp/1");
    if (it == links.Fragments.end() || it->second.empty())
        return false;
    TCompoundFragment target;
    target.SetCount(int(it->second.size()));
    for (size_t i = 0; i < it->second.size(); ++i)
        target.GetRange(int(i)) = it->second[i];
    if (!ClipFragmentToDocument(doc, target))
        return false;
    TCharFormat chars = links.ComparedChars[from - 1];
    const TParFormat& pars = links.ComparedPars[from - 1];
    const bool anyChars = !IsCharFormatUndefined(chars), anyPars = !IsParFormatUndefined(pars);
    if (!anyChars && !anyPars)
        return false;
    const uint32_t before = GetLastOperationId(&doc);
    if (anyChars)
        PerformOperation(&doc, TOpFormatCharacters{.Fragment = &target, .Format = &chars});
    if (anyPars) {
        const uint32_t afterChars = GetLastOperationId(&doc);
        PerformOperation(&doc, TOpFormatParagraphs{.Fragment = &target, .Format = &pars});
        if (afterChars != before && GetLastOperationId(&doc) != afterChars)
            ChainLastOperation(&doc);
    }
    MoveCaretTo(doc, target.GetRange(0).Start);
    return true;
}

void InstallRevealLinks()
{
    RevealPanelHooks().LinkClick = [](TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges,
                                      POINT) { return RevealLinkClick(doc, id, id2, ranges); };
    RevealPanelHooks().DeleteStyles = DeleteStylesByName;
}
