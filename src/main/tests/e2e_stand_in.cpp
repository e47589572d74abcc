#include "e2e_game.hpp"

#include "stand_in_digest.hpp"
#include "stand_in_game.hpp"

#include <gtest/gtest.h>

namespace tivra::program::e2e {

ProgramGame game() {
    ProgramGame g;
    g.entries = {stand_in::game_entry(stand_in_image_digest)};
    g.boot_game_id = stand_in::game_id;
    g.image = STAND_IN_IMAGE_PATH;
    return g;
}

void check_display_lists(uint32_t display_lists, uint32_t) {
    EXPECT_EQ(display_lists, 1u);
}

void check_save(const std::vector<uint8_t>& save) {
    std::vector<uint8_t> expected(512, 0);
    for (uint32_t i = 0; i < 16; i++) {
        // Blocks are 8 bytes, so the 16 expected bytes fill two blocks starting at eeprom_block.
        expected[stand_in::eeprom_block * 8 + i] = stand_in::eeprom_byte(i);
    }
    EXPECT_EQ(save, expected);
}

void check_audio(const std::vector<float>& samples) {
    EXPECT_FALSE(samples.empty());
}

} // namespace tivra::program::e2e
