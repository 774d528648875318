/*
 * Compares two items of a TList by index for sorting, and collates user-visible text. The
 * callbacks fetch both items from the list they are handed and answer below, at or above zero.
 * Index entries go through CollateTexts, which uses one shared ICU collator and falls back to
 * plain code units when none could be opened.
 */
#include "document/SortOrders.h"

#include <string_view>

#include <unicode/ucol.h>

#include "document/Fields.h"
#include "foundation/Lists.h"

namespace {

int Sign(int64_t v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

int CompareKeyAt(void* list, int i, int j, int index)
{
    const auto* l = static_cast<TList*>(list);
    const auto* a = static_cast<const int32_t*>(l->Get(i));
    const auto* b = static_cast<const int32_t*>(l->Get(j));
    // Widened before subtracting: INT32_MAX minus -1 does not fit 32 bits and would turn the order
    // round.
    return Sign(int64_t(a[index]) - b[index]);
}

// One collator for the whole program; ICU keeps it thread-safe for comparisons.
UCollator* Collator()
{
    // Opened on the first call and closed at program exit. A failed open leaves nullptr for good;
    // it is not tried again.
    static struct TCollator {
        UCollator* C = nullptr;
        TCollator()
        {
            UErrorCode e = U_ZERO_ERROR;
            C = ucol_open(nullptr, &e);
            if (U_FAILURE(e))
                C = nullptr;
        }
        ~TCollator()
        {
            if (C)
                ucol_close(C);
        }
    } collator;
    return collator.C;
}

std::u16string EntryText(const TField& f)
{
    TXEOptions o;
    ParseXeInstruction(f.Text, o);
    return o.EntryText;
}

}

int CollateTexts(std::u16string_view a, std::u16string_view b)
{
    if (UCollator* c = Collator())
        return ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                            reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

int CompareBySecondKey(void*, void* list, int i, int j)
{
    return CompareKeyAt(list, i, j, 1);
}

int CompareByFourthKey(void*, void* list, int i, int j)
{
    return CompareKeyAt(list, i, j, 3);
}

int CompareMarkerStarts(void*, void* list, int i, int j)
{
    const auto* l = static_cast<TList*>(list);
    return CompareDocPos(l->Obj<TField>(i)->Range.Start, l->Obj<TField>(j)->Range.Start);
}

int CompareIndexEntries(void*, void* list, int i, int j)
{
    const auto* l = static_cast<TList*>(list);
    const std::u16string ta = EntryText(*l->Obj<TField>(i));
    const std::u16string tb = EntryText(*l->Obj<TField>(j));
    std::u16string_view a = ta, b = tb;
    for (;;) {
        // Without a colon the position is npos, and substr then takes the whole rest as the last
        // level.
        const size_t ca = a.find(u':'), cb = b.find(u':');
        if (const int c = CollateTexts(a.substr(0, ca), b.substr(0, cb)))
            return c;
        // Reached only when the levels so far are equal. "Fruit" against "Fruit:Apple" gives npos
        // against 5, so -1: an entry precedes its subentries.
        if (ca == std::u16string_view::npos || cb == std::u16string_view::npos)
            return ca == cb ? 0 : ca == std::u16string_view::npos ? -1 : 1;
        a.remove_prefix(ca + 1);
        b.remove_prefix(cb + 1);
    }
}

int CompareShapesForPainting(void* context, void* list, int i, int j)
{
    const auto* order = static_cast<const TShapeOrder*>(context);
    const auto* l = static_cast<TList*>(list);
    const int32_t a = int32_t(l->Int(i)), b = int32_t(l->Int(j));
    if (order->Kind) {
        const bool a3 = order->Kind(a) == 3, b3 = order->Kind(b) == 3;
        // Kind decides before z-order, so a kind 3 shape with z-order 1 still follows another kind
        // with z-order 9.
        if (a3 != b3)
            return a3 ? 1 : -1;
    }
    return order->ZOrder ? Sign(int64_t(order->ZOrder(a)) - order->ZOrder(b)) : 0;
}
