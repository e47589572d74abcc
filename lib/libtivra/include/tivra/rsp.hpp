// The runtime's side of the RSP: the callbacks through which the OS emulation runs
// non-graphics tasks on translated microcode, and the tables of the vector unit's
// reciprocal operations.
#pragma once

#include "sorvane/callbacks.hpp"
#include "sorvane/os_task.hpp"

#include <array>
#include <cstdint>

namespace tivra::rsp {

// A translated microcode: returns 1 when it ended normally.
using MicrocodeFunction = uint32_t (*)(uint8_t* rdram, uint32_t ucode_address);
// The game's choice of microcode for a task; null when it has none.
using MicrocodeLookup = MicrocodeFunction (*)(const sorvane::OSTask* task);

inline constexpr uint32_t task_record_address = 0xFC0;
inline constexpr uint32_t microcode_data_size = 0xF80;
inline constexpr uint32_t exit_reason_done = 1;

void set_microcode_lookup(MicrocodeLookup lookup);
// Fills the reciprocal tables; once, on the graphics thread.
void init();
// Loads the task record and microcode data into data memory and runs the microcode.
bool run_task(uint8_t* rdram, const sorvane::OSTask* task);

// The pair handed to the OS emulation at start.
inline constexpr sorvane::RspCallbacks callbacks{init, run_task};

extern std::array<uint16_t, 512> reciprocal_table;
extern std::array<uint16_t, 512> inverse_sqrt_table;

} // namespace tivra::rsp
