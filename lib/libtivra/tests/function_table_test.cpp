/*
 * Checks that the overlay function table maps console addresses to native function pointers as a
 * std::map would, through many random stores and erasures, and that address 0 can be stored while
 * storing null leaves no entry.
 */
#include "function_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Distinct function addresses to store; never called.
tivra_func_t* fake(uintptr_t n) {
    // n * 16 + 16 keeps every fake address nonzero and distinct: n = 0 gives 16, n = 999 gives
    // 16000.
    return reinterpret_cast<tivra_func_t*>(n * 16 + 16);
}

TEST(FunctionTable, MatchesAReferenceMapThroughGrowthAndErasure) {
    tivra::overlays::FunctionTable table;
    std::map<uint32_t, tivra_func_t*> reference;
    std::mt19937 random(1234);
    // Clustered word-aligned addresses, as real code sections have, plus collisions.
    for (int step = 0; step < 40000; ++step) {
        // Addresses stay within 6000 word slots from 0x80200000, so the 40000 steps repeat
        // addresses and overwrite or erase entries already present.
        const uint32_t address = 0x80200000u + (random() % 6000) * 4;
        if (random() % 3 == 0) {
            table.erase(address);
            reference.erase(address);
        } else {
            tivra_func_t* native = fake(random() % 1000);
            table.set(address, native);
            reference[address] = native;
        }
    }
    EXPECT_EQ(table.size(), reference.size());
    for (uint32_t slot = 0; slot < 6000; ++slot) {
        const uint32_t address = 0x80200000u + slot * 4;
        const auto found = reference.find(address);
        // Every slot is checked, including ones never set, which must read back null.
        EXPECT_EQ(table.find(address), found != reference.end() ? found->second : nullptr) << std::hex << address;
    }
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(0x80200000u), nullptr);
}

TEST(FunctionTable, ZeroIsAnOrdinaryAddressAndNullIsNotStored) {
    tivra::overlays::FunctionTable table;
    table.set(0, fake(1));
    EXPECT_EQ(table.find(0), fake(1));
    table.set(4, nullptr);
    EXPECT_EQ(table.find(4), nullptr);
    EXPECT_EQ(table.size(), 1u);
    table.erase(0);
    EXPECT_EQ(table.find(0), nullptr);
}

} // namespace
