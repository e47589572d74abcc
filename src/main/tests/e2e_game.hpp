// The game the whole-program test boots and what it must have done.
#pragma once

#include "tivra/program/program.hpp"

#include <cstdint>
#include <vector>

namespace tivra::program::e2e {

inline constexpr uint32_t frames_to_run = 30;

ProgramGame game();
void check_display_lists(uint32_t display_lists, uint32_t game_frames);
void check_save(const std::vector<uint8_t>& save);
void check_audio(const std::vector<float>& samples);

} // namespace tivra::program::e2e
