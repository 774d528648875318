/*
 * Tests the registry that gives objects positive integer handles and resolves them back. A lookup
 * succeeds only for a live value of the right kind and, through HandleTo, the right class;
 * otherwise it gives null. Each test frees the handles it takes, since the registry is shared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/Handles.h"

namespace {

struct TThing : TObject {
    int Value = 0;
};
struct TOtherThing : TObject {};

TEST(Handles, LiveHandlesResolveToTheirObjectAndKind)
{
    // Counts are compared with this baseline, because other objects may already hold handles.
    const int live = LiveHandleCount();
    TThing a, b;
    const int32_t ha = NewObjectHandle(&a, hkSection);
    const int32_t hb = NewObjectHandle(&b, hkField);
    EXPECT_GT(ha, 0);
    EXPECT_GT(hb, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(HandleTo<TThing>(ha, hkSection), &a);
    EXPECT_EQ(HandleObject(ha, hkField), nullptr); // wrong kind
    EXPECT_EQ(HandleTo<TOtherThing>(hb, hkField), nullptr); // wrong class
    EXPECT_EQ(HandleKind(hb), hkField);
    EXPECT_EQ(LiveHandleCount(), live + 2);
    FreeObjectHandle(ha);
    FreeObjectHandle(hb);
    EXPECT_EQ(LiveHandleCount(), live);
}

TEST(Handles, FreedAndForeignValuesNeverResolve)
{
    TThing a, b;
    const int32_t ha = NewObjectHandle(&a, hkShape);
    FreeObjectHandle(ha);
    EXPECT_EQ(HandleObject(ha, hkShape), nullptr);
    FreeObjectHandle(ha); // twice: ignored
    // Even if b takes over the place a had, its handle must differ, or the stale value would
    // resolve to b.
    const int32_t hb = NewObjectHandle(&b, hkShape);
    EXPECT_NE(hb, ha);
    EXPECT_EQ(HandleObject(ha, hkShape), nullptr);
    EXPECT_EQ(HandleObject(hb, hkShape), &b);
    // The last two values are near misses of a live handle, its successor and a copy with one bit
    // flipped, so only an exact match may resolve.
    for (int32_t bogus : {0, -1, INT32_MIN, int32_t(0xFF000000u), 0x7FFFFFFF, hb + 1, hb ^ 0x01000000})
        EXPECT_EQ(HandleObject(bogus, hkShape), nullptr) << bogus;
    FreeObjectHandle(hb);
}

// At most 1000 handles are live at a time, but 200000 are issued in all, which forces heavy reuse.
TEST(Handles, ManyHandlesStayDistinctThroughReuse)
{
    std::vector<TThing> things(1000);
    std::vector<int32_t> hs;
    for (int round = 0; round < 200; ++round) {
        for (auto& t : things)
            hs.push_back(NewObjectHandle(&t, hkOther));
        for (size_t i = 0; i < things.size(); ++i)
            ASSERT_EQ(HandleObject(hs[hs.size() - things.size() + i], hkOther), &things[i]);
        for (size_t i = hs.size() - things.size(); i < hs.size(); ++i)
            FreeObjectHandle(hs[i]);
    }
    // Handles of earlier rounds are all stale now.
    for (size_t i = 0; i < hs.size(); i += 997)
        EXPECT_EQ(HandleObject(hs[i], hkOther), nullptr);
}

}
