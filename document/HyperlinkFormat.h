#pragma once
// The look hyperlinks are given, from the editing options.
#include "document/Formats.h"

// Every slot unset except underline and colour.
TCharFormat HyperlinkCharFormat();
