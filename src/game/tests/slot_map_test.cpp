// Keys, versions, reuse order and value lifetime of the paged slot map.
#include "tivra/slot_map.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using tivra::SlotMap;

TEST(SlotMap, KeysCountUpAcrossPages) {
    SlotMap<uint32_t> map;
    EXPECT_EQ(map.create(0u), 0x00100000u);
    EXPECT_EQ(map.create(0u), 0x00100001u);
    for (int i = 2; i < 4096; i++) {
        map.create(0u);
    }
    EXPECT_EQ(map.create(0u), 0x00101000u); // slot 0 of page 1
    EXPECT_EQ(map.size(), 4097);
}

TEST(SlotMap, ErasedKeyIsRefusedAndItsSlotQueuedWithTheNextVersion) {
    SlotMap<uint32_t> map;
    const uint32_t first = map.create(7u);
    EXPECT_TRUE(map.erase(first));
    EXPECT_EQ(map.find(first), nullptr);
    EXPECT_FALSE(map.erase(first));
    EXPECT_EQ(map.size(), 0);
    // The queued key matches the free slot's version: erase accepts it, find refuses it.
    EXPECT_TRUE(map.erase(0x00200000u));
    EXPECT_EQ(map.find(0x00200000u), nullptr);
    EXPECT_EQ(map.size(), 0);
}

TEST(SlotMap, FreedSlotsWaitUntilMoreThan64Queue) {
    SlotMap<uint32_t> map;
    std::vector<uint32_t> keys;
    for (int i = 0; i < 100; i++) {
        keys.push_back(map.create(0u));
    }
    for (uint32_t key : keys) {
        EXPECT_TRUE(map.erase(key));
    }
    EXPECT_EQ(map.create(0u), 0x00200000u);
    EXPECT_EQ(map.create(0u), 0x00200001u);

    SlotMap<uint32_t> few;
    for (int i = 0; i < 64; i++) {
        few.erase(few.create(0u));
    }
    EXPECT_EQ(few.create(0u), 0x00100040u); // 64 queued: a new slot
}

TEST(SlotMap, ThreeCreatesOneEraseNextIsTheFourthSlot) {
    SlotMap<uint32_t> map;
    const uint32_t first = map.create(0u);
    map.create(0u);
    map.create(0u);
    map.erase(first);
    EXPECT_EQ(map.create(0u), 0x00100003u);
}

TEST(SlotMap, FindIgnoresTopBitsAndRefusesUnknownIndices) {
    SlotMap<uint32_t> map;
    const uint32_t key = map.create(42u);
    map.create(43u);
    ASSERT_NE(map.find(key | 0xC0000000u), nullptr);
    EXPECT_EQ(*map.find(key | 0xC0000000u), 42u);
    EXPECT_EQ(map.find(0x00100002u), nullptr); // page exists, index above the highest
    EXPECT_EQ(map.find(0x00101000u), nullptr); // no such page
    EXPECT_EQ(map.find(0), nullptr);
    EXPECT_FALSE(map.erase(0x00100005u));
}

TEST(SlotMap, ValuesStayInPlaceWhilePagesAreAdded) {
    SlotMap<uint32_t> map;
    const uint32_t key = map.create(5u);
    uint32_t* value = map.find(key);
    for (int i = 0; i < 3 * 4096; i++) {
        map.create(0u);
    }
    EXPECT_EQ(map.find(key), value);
    EXPECT_EQ(*value, 5u);
}

TEST(SlotMap, TakeFirstRemovesTheLowestLiveIndex) {
    SlotMap<uint32_t> map;
    const uint32_t a = map.create(10u);
    map.create(11u);
    map.create(12u);
    map.erase(a);
    EXPECT_EQ(map.take_first(), 11u);
    EXPECT_EQ(map.take_first(), 12u);
    EXPECT_EQ(map.take_first(), std::nullopt);
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(SlotMap<uint32_t>().take_first(), std::nullopt);
}

TEST(SlotMap, ValuesAreDestroyedOnEraseAndWithTheMap) {
    auto tracked = std::make_shared<int>(0);
    {
        SlotMap<std::shared_ptr<int>> map;
        const uint32_t key = map.create(tracked);
        map.create(tracked);
        EXPECT_EQ(tracked.use_count(), 3);
        map.erase(key);
        EXPECT_EQ(tracked.use_count(), 2);
    }
    EXPECT_EQ(tracked.use_count(), 1);
}

// A slot's key keeps only 10 version bits: once they are used up the slot is retired, so
// no key is ever handed out twice and each is found until it is erased.
TEST(SlotMap, SlotRetiresWhenItsVersionsRunOut) {
    SlotMap<uint32_t> map;
    std::vector<uint32_t> queued;
    for (int i = 0; i < 65; i++) {
        queued.push_back(map.create(0u));
    }
    for (uint32_t key : queued) {
        map.erase(key);
    }
    std::set<uint32_t> handed_out;
    for (int round = 0; round < 65 * 1100; round++) {
        const uint32_t key = map.create(static_cast<uint32_t>(round));
        ASSERT_NE(key, 0u);
        ASSERT_TRUE(handed_out.insert(key).second) << std::hex << key;
        ASSERT_NE(map.find(key), nullptr);
        ASSERT_EQ(*map.find(key), static_cast<uint32_t>(round));
        map.erase(key);
    }
    EXPECT_EQ(map.size(), 0);
}

} // namespace
