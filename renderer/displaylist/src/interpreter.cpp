/*
 * Walks command streams through the current command table. loadUCodeGBI picks the table for a
 * microcode from its text and data addresses. processDisplayLists steps through 8-byte records
 * until a handler clears the cursor, the frame fails or the budget runs out. processRDPLists runs
 * raw rasteriser commands between two addresses, keeping a command cut off at the end in the RDP's
 * partial buffer for the next call. Both walks start with beginWalk and end through
 * endFailedFrame, except when a raw range is rejected before anything runs.
 */
#include "lumira/displaylist/interpreter.h"

#include <algorithm>
#include <cstring>

#include "lumira/displaylist/state.h"

namespace Lumira {

Interpreter::Interpreter(GBIDatabase database) : gbiManager(std::move(database)) {}

// A reset coming from a task skips the attribute flush; a load in the middle of a list flushes
// before the table can change.
void Interpreter::loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool resetFromTask) {
    if (!resetFromTask) {
        state->flushAttributes();
    }
    // Both addresses are cut to 24 bits and 8-byte alignment, so equal loads compare equal against
    // the cached pair.
    textAddress &= 0xFFFFF8;
    dataAddress &= 0xFFFFF8;
    // Detection only runs when an address changes. A failed lookup still stores the addresses, so
    // repeating the same unknown pair leaves currentGBI null without searching again.
    if (textAddress != lastTextAddress || dataAddress != lastDataAddress) {
        currentGBI = gbiManager.getGBIForRDRAM(state->rdram, state->rdramSize, textAddress, dataAddress);
        if (currentGBI != nullptr) {
            state->rsp.setGBI(currentGBI);
        }
        lastTextAddress = textAddress;
        lastDataAddress = dataAddress;
    }
    if (currentGBI != nullptr) {
        // The reset hook runs on every load, even when the addresses did not change.
        const GBIResetFunction hook = resetFromTask ? currentGBI->resetFromTask : currentGBI->resetFromLoad;
        if (hook != nullptr) {
            hook(state);
        }
    }
}

void Interpreter::beginWalk(uint32_t displayListAddress) {
    state->displayListAddress = displayListAddress;
    state->displayListCounter++;
    state->checkFramebuffersInRAM();
}

void Interpreter::processDisplayLists(uint32_t displayListAddress) {
    beginWalk(displayListAddress);
    // Without a command table nothing can be read (detection said why, once); the frame
    // still ends as a full sync would end it, so the game waiting on its interrupts goes on.
    if (currentGBI == nullptr) {
        state->fullSync();
        state->raiseDPInterrupt();
        return;
    }
    auto *cursor = reinterpret_cast<DisplayList *>(state->rdramPointer(displayListAddress, sizeof(DisplayList)));
    // A null cursor fails the frame, and the loop condition then skips the walk.
    if (cursor == nullptr) {
        state->failFrame("the task's display list lies outside emulated memory");
    }
    // The budget is decremented after the test, so exactly MaxCommandsPerTask commands run before
    // the next one fails the frame.
    uint64_t budget = State::MaxCommandsPerTask;
    while (cursor != nullptr && !state->failed()) {
        if (!state->holdsCommands(cursor, 1)) {
            state->failFrame("display list runs outside emulated memory");
            break;
        }
        if (budget-- == 0) {
            state->failFrame("display list runs past 4194304 commands");
            break;
        }
        const uint8_t command = cursor->command();
        // A nonzero extended opcode overrides whatever the table holds for that byte.
        const GBIFunction handler = extendedOpCode != 0 && command == extendedOpCode ? GBI_EXTENDED::dispatch
                                                                                     : currentGBI->handlers[command];
        if (handler != nullptr) {
            handler(state, &cursor);
        }
        // A handler clears the cursor to end the walk, as the texture rectangle does when it runs
        // out of memory. Otherwise this step moves past the record the handler left the cursor on.
        if (cursor != nullptr) {
            cursor++;
        }
        // A command that loads unknown microcode leaves no table to go on with.
        if (currentGBI == nullptr && cursor != nullptr) {
            state->failFrame("display list loads an unknown microcode");
        }
    }
    state->endFailedFrame();
}

void Interpreter::processRDPLists(uint32_t startAddress, uint32_t endAddress) {
    beginWalk(startAddress);
    RDP &rdp = state->rdp;
    const GBI *table = rdp.rdpCommandTable;
    // With no table or an empty range nothing runs, and endFailedFrame is not called either.
    if (table == nullptr || endAddress == 0 || startAddress >= endAddress) {
        return;
    }
    if (state->rdramPointer(startAddress, endAddress - startAddress) == nullptr) {
        state->failFrame("raw rasteriser list lies outside emulated memory");
        state->endFailedFrame();
        return;
    }
    uint8_t *begin = state->rdram + startAddress;
    uint8_t *const end = state->rdram + endAddress;
    const auto run = [&](uint8_t *command) {
        auto *cursor = reinterpret_cast<DisplayList *>(command);
        // Raw tables are indexed by the low six bits of the command byte, which is why they are
        // filled at command minus 0xC0.
        const GBIFunction handler = table->handlers[command[3] & 0x3F];
        if (handler != nullptr) {
            handler(state, &cursor);
        }
    };

    RDP::PartialCommand &partial = rdp.partialCommand;
    // A command cut off by the last call is completed first. For example, a 16-byte texture
    // rectangle with 8 bytes stored has missing 8; if this range holds fewer bytes, they are added
    // and the call returns.
    if (partial.missing != 0) {
        const uint32_t n = uint32_t(std::min<ptrdiff_t>(end - begin, partial.missing));
        std::memcpy(partial.buffer.data() + partial.filled, begin, n);
        begin += n;
        partial.filled += n;
        partial.missing -= n;
        if (partial.missing != 0) {
            return;
        }
        run(partial.buffer.data());
        partial.filled = 0;
    }
    while (begin < end && !state->failed()) {
        // Lengths are counted in 8-byte records, so a texture rectangle with 2 records needs 16
        // bytes.
        const uint32_t length = uint32_t(rdp.commandLengths[begin[3] & 0x3F]) * 8;
        // A command that would cross the end is copied whole into the partial buffer, with missing
        // set to the rest of its length.
        if (begin + length > end) {
            partial.filled = uint32_t(end - begin);
            partial.missing = length - partial.filled;
            std::memcpy(partial.buffer.data(), begin, partial.filled);
            break;
        }
        run(begin);
        begin += length;
    }
    state->endFailedFrame();
}

} // namespace Lumira
