// Save memory: one byte buffer standing in for the cartridge's save chip, sized by the
// game's save type, loaded from the save file at game start and written back by the save
// thread shortly after the game changes it.
#pragma once

#include "tivra.h"
#include "tivra/game.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tivra {

// 0 for types outside 1-5.
uint32_t get_save_size(SaveType type);

// The file becomes configuration folder / "saves" [/ subfolder] / (name + ".bin"). False,
// changing nothing, when the name or a non-empty subfolder is not a plain file name.
bool set_save_file_name(const std::string& subfolder, const std::string& name);
std::filesystem::path get_save_file_path();

// At game start, once: names the file after the started game, sizes the buffer, loads the
// file and starts the save thread.
void init_saves(uint8_t* rdram);
// Sizes the buffer for the save type, creates the save folder, then reads the file (or
// its ".bak"); bytes the file lacks are 0.
void load_save_file();
// Writes the whole buffer through ".temp" and ".bak"; reports a failure to the user.
bool write_save_file();

// Copies between the emulated memory and the buffer under the save mutex; the part of a
// range past the buffer's end is skipped. Writers signal the save thread once.
void save_write(uint8_t* rdram, uint32_t source, uint32_t offset, uint32_t length);
void save_read(uint8_t* rdram, uint32_t destination, uint32_t offset, uint32_t length);
void save_write_ptr(const void* source, uint32_t offset, uint32_t length);
void save_clear(uint32_t offset, uint32_t length, uint8_t value);

// Waits until the changes made so far are in the old file, then switches. False when the
// names are refused. After the save thread ended the switch happens without waiting.
bool change_save_file(const std::string& subfolder, const std::string& name);

// At shutdown, after the exit flag is set.
void join_save_thread();

// The save thread's pacing: quiet period before a write, and changes per write at most.
inline constexpr uint32_t save_quiet_microseconds = 10000;
inline constexpr uint32_t save_max_changes_per_write = 129;

} // namespace tivra

TIVRA_FUNC void osEepromWrite_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEepromLongWrite_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEepromRead_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEepromLongRead_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEepromQueryType_tivra(uint8_t* rdram, tivra_context* ctx);
