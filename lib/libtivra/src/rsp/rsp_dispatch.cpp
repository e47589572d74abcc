/*
 * Runs an RSP task by asking the registered lookup for the task's microcode function, staging the
 * task record and the microcode data in dmem, and calling that function on guest memory. Until
 * set_microcode_lookup is given a lookup, every task fails.
 */
#include "tivra/rsp.hpp"

#include "sorvane/guest_memory.hpp"
#include "tivra/rsp_dmem.hpp"

#include <cstdio>
#include <cstring>

namespace tivra::rsp {

namespace {

MicrocodeLookup microcode_lookup = nullptr;

} // namespace

void set_microcode_lookup(MicrocodeLookup lookup) {
    microcode_lookup = lookup;
}

bool run_task(uint8_t* rdram, const sorvane::OSTask* task) {
    const MicrocodeFunction microcode = microcode_lookup != nullptr ? microcode_lookup(task) : nullptr;
    if (microcode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        return false;
    }
    // Both sides hold words in host order, so a word copy moves every byte to its place.
    std::memcpy(dmem + task_record_address, task, sizeof(*task));
    // The mask clears the low three bits and the top byte; for example, 0x80123456 becomes
    // 0x123450.
    const uint32_t data_address = task->ucode_data & 0xFFFFF8u;
    std::memcpy(dmem, rdram + data_address, microcode_data_size);

    const uint32_t reason = microcode(rdram, task->ucode);
    // Any exit reason other than exit_reason_done is reported and treated as a failure.
    if (reason != exit_reason_done) {
        std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type,
                     static_cast<int32_t>(reason));
        return false;
    }
    return true;
}

} // namespace tivra::rsp
