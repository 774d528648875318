#pragma once
// The bookmark names that start alike, for choosing a free numbered name.
#include <string_view>
#include <vector>

#include "document/FieldIndex.h"

// The bookmarks whose names start with prefix, case ignored, in name order.
std::vector<const TBookmarkName*> BookmarksStartingWith(TDoc& doc, std::u16string_view prefix);
