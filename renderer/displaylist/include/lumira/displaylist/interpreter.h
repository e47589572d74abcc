// Walks the game's display lists in emulated memory and dispatches each command through
// the current microcode's command table. Owns the microcode detector. Runs on the graphics
// thread. Unlike the console, the walk is bounded: a command outside the committed memory,
// calls nested too deeply or a list that never ends fail the frame with a message.
#pragma once

#include <cstdint>

#include "lumira/displaylist/gbi.h"

namespace Lumira {

class State;

class Interpreter {
public:
    explicit Interpreter(GBIDatabase database = GBIDatabase::builtIn());

    void setState(State *state) { this->state = state; }
    // Selects the command table for the microcode at these addresses (detecting it only
    // when they changed) and runs its task or load hook.
    void loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool resetFromTask);
    // Walks the list at this physical address until a handler ends it.
    void processDisplayLists(uint32_t displayListAddress);
    // Runs the raw rasteriser commands of [startAddress, endAddress).
    void processRDPLists(uint32_t startAddress, uint32_t endAddress);

    State *state = nullptr;
    GBIManager gbiManager;
    GBI *currentGBI = nullptr;
    uint32_t lastTextAddress = 0;
    uint32_t lastDataAddress = 0;
    // While non-zero, every command with this command byte is an extended command.
    uint8_t extendedOpCode = 0;

private:
    void beginWalk(uint32_t displayListAddress);
};

} // namespace Lumira
