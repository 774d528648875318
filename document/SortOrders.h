#pragma once
// Orders that other units sort document lists by (TList::Sort comparisons;
// the list is the second argument, the context is unused unless noted).
#include <cstdint>
#include <string_view>

// a against b (-1, 0 or 1) in the collation of the user's locale; by code
// units where no collator can be had.
int CollateTexts(std::u16string_view a, std::u16string_view b);

// Items point at records of 32-bit values: by the second, or the fourth.
int CompareBySecondKey(void* context, void* list, int i, int j);
int CompareByFourthKey(void* context, void* list, int i, int j);
// TField items by the start of their range.
int CompareMarkerStarts(void* context, void* list, int i, int j);
// TField XE items by their entry text, level by level (levels separated by
// ":"), each level in the collation of the user's locale.
int CompareIndexEntries(void* context, void* list, int i, int j);
// Shape handles for painting: kind 3 after all others, else by z-order;
// context is a TShapeOrder.
struct TShapeOrder {
    int32_t (*Kind)(int32_t shape) = nullptr;
    int32_t (*ZOrder)(int32_t shape) = nullptr;
};
int CompareShapesForPainting(void* context, void* list, int i, int j);
