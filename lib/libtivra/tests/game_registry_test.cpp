/*
 * Tests the game registry: the first registration of a game id is kept, yet each entry's mod game
 * id still becomes known to the mod registry. An empty display name ends the process, the save
 * type drives the three permission queries, and the configuration path reads back as set. Games
 * are registered for the whole process, so each test uses ids of its own.
 */
#include "tivra_test/death_output.hpp"
#include "tivra/game.hpp"
#include "tivra/mod_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

tivra::GameEntry entry(const std::string& game_id, const std::string& mod_game_id, const std::string& name) {
    tivra::GameEntry game{};
    game.game_id = game_id;
    game.mod_game_id = mod_game_id;
    game.display_name = name;
    game.save_type = tivra::SaveType::Eeprom4K;
    // A 32-bit address sign-extended to 64 bits, expected back unchanged after registration.
    game.entry_address = static_cast<int64_t>(0xFFFFFFFF80000400ull);
    return game;
}

bool known_mod_game(const std::string& id) {
    // The mod registry is shared, so its id list is read under its mutex.
    std::lock_guard lock(tivra::mods::registry_mutex());
    const auto& ids = tivra::mods::registry().mod_game_ids();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(GameRegistry, FirstEntryOfAnIdWinsAndModGameIdsAreKnown) {
    tivra::register_game(entry("reg.first", "rf", "First"));
    // Same game id with another mod game id: the entry is not replaced, yet rf2 is still expected
    // among the known mod game ids.
    tivra::register_game(entry("reg.first", "rf2", "Second"));
    tivra::register_game(entry("reg.nomods", "", "No mods"));

    const tivra::GameEntry* game = tivra::find_game("reg.first");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->display_name, "First");
    EXPECT_EQ(game->entry_address, static_cast<int64_t>(0xFFFFFFFF80000400ull));
    EXPECT_TRUE(known_mod_game("rf"));
    EXPECT_TRUE(known_mod_game("rf2"));
    EXPECT_NE(tivra::find_game("reg.nomods"), nullptr);
    // An empty mod game id is not added to the known ids.
    EXPECT_FALSE(known_mod_game(""));
    EXPECT_EQ(tivra::find_game("reg.unknown"), nullptr);
    EXPECT_EQ(tivra::registered_games().count("reg.first"), 1u);
}

TEST(GameRegistryDeathTest, AnEmptyDisplayNameIsFatal) {
    // The whole output must match: the literal message, then a location in game_registry.cpp with
    // any path before it.
    EXPECT_EXIT(tivra::register_game(entry("reg.unnamed", "ru", "")), ::testing::ExitedWithCode(1),
                "^" +
                    tivra_test::literal("Game display name was not set.\n"
                                        "Exiting with exit status '1'. Function register_game, at file ") +
                    "[^\n]*game_registry\\.cpp:[0-9]+\n$");
}

TEST(GameRegistry, SaveTypeQueries) {
    // Before any set_save_type the default is NoSave, and no kind of save is allowed.
    EXPECT_EQ(tivra::get_save_type(), tivra::SaveType::NoSave);
    EXPECT_FALSE(tivra::eeprom_allowed() || tivra::sram_allowed() || tivra::flash_allowed());
    const struct {
        tivra::SaveType type;
        bool eeprom, sram, flash;
    } cases[] = {
        {tivra::SaveType::NoSave, false, false, false},    {tivra::SaveType::Eeprom4K, true, false, false},
        {tivra::SaveType::Eeprom16K, true, false, false},  {tivra::SaveType::StaticRam, false, true, false},
        {tivra::SaveType::FlashMemory, false, false, true}, {tivra::SaveType::AllKinds, true, true, true},
    };
    for (const auto& c : cases) {
        tivra::set_save_type(c.type);
        EXPECT_EQ(tivra::eeprom_allowed(), c.eeprom);
        EXPECT_EQ(tivra::sram_allowed(), c.sram);
        EXPECT_EQ(tivra::flash_allowed(), c.flash);
    }
    // Restored so later tests in this process see the default again.
    tivra::set_save_type(tivra::SaveType::NoSave);
}

TEST(GameRegistry, ConfigPathRoundTrips) {
    tivra::register_config_path(std::filesystem::path("/home/player/.local/share/Tessark"));
    EXPECT_EQ(tivra::get_config_path(), std::filesystem::path("/home/player/.local/share/Tessark"));
}

} // namespace
