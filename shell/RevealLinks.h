#pragma once
// The reveal report's links that change the document (formats, languages,
// styles), run on the link's ranges or, without any, on the report's scope;
// the caret moves to the changed fragment where the link asks for it.
#include <cstdint>
#include <vector>

#include "document/Formats.h"

class TDoc;

bool RevealLinkClick(TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges);
// Fills the reveal panel's link slot.
void InstallRevealLinks();
