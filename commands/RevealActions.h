#pragma once
// What the reveal report's links do to a document: the font, paragraph
// and language dialogs on a fragment's common format, applied only when
// they changed something; editing, deleting and choosing styles. Each link
// id maps to one operation on the ranges the link stands for.
#include <cstdint>
#include <vector>

#include "document/Formats.h"

class TDoc;

// Link ids with their meaning here.
enum : int32_t {
    raEditStyle = 60, raEditStyleLast = 63, raDeleteStyle = 65, raChooseStyle = 70, raChooseStyleOfRange = 71,
    raScopeFont = 4900, raFont = 5000, raStyleFont = 5100, raScopePar = 6250, raPar = 6350, raStylePar = 6400,
    raRangeFont = 9000, raRangePar = 10100, raScopeLanguage = 11000, raLanguage = 12000, raRangeLanguage = 13000,
    // Direct formatting of one property (arg) back to the paragraph style's
    // value, or taken into that style.
    raRemoveDirectChars = 6000, raRemoveDirectPars = 6100, raCharsIntoStyle = 6200, raParsIntoStyle = 6220,
    raRangeRemoveDirectChars = 10000, raRangeRemoveDirectPars = 10200,
};

// Runs the link's action on ranges (style links take the style index as
// arg, direct-formatting links the property); true when the link is one of these. moveTo, when the action asks
// for it, is where the caret goes afterwards (Par -1: stays).
bool RunRevealLink(TDoc& doc, int32_t id, int32_t arg, const std::vector<TDocRange>& ranges, TDocPos& moveTo);
