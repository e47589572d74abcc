// Emulated memory with a made-up microcode that an injected database knows, a builder that
// writes display lists into it, and a frame output that keeps every published workload.
#pragma once

#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"

namespace Lumira::testing {

class RecordingOutput final : public FrameOutput {
public:
    // State reads and writes this one workload.
    Workload &writeWorkload() override { return current; }
    bool publishWorkload() override {
        // Keeps a copy, then returns true so State resets the live workload.
        published.push_back(current);
        return true;
    }
    void publishScreen(const VI &vi, uint64_t presentId, uint64_t) override {
        screens.push_back(vi);
        lastPresentId = presentId;
    }

    Workload current;
    std::deque<Workload> published;
    std::vector<VI> screens;
    uint64_t lastPresentId = 0;
};

// Writes commands from an address on, in host word order as the console's DMA leaves them.
class ListWriter {
public:
    ListWriter(std::vector<uint8_t> &rdram, uint32_t address) : rdram(rdram), address(address) {}

    // Each command takes 8 bytes: w0, then w1. rdram is indexed directly, so the address must
    // leave room inside the vector.
    ListWriter &add(uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[address], &w0, 4);
        std::memcpy(&rdram[address + 4], &w1, 4);
        address += 8;
        return *this;
    }
    uint32_t next() const { return address; }

private:
    std::vector<uint8_t> &rdram;
    uint32_t address;
};

// F3DEX2-family and rasteriser command words.
namespace gbi {
constexpr uint32_t field(uint32_t value, uint32_t shift, uint32_t width) {
    // Keeps the low width bits and shifts them into place. For example, field(319, 0, 12) stays
    // 319, and a 320-pixel width is written as 319.
    return (value & ((1u << width) - 1)) << shift;
}
inline uint32_t colorImage(uint32_t siz, uint32_t width) {
    return 0xFF000000u | field(0, 21, 3) | field(siz, 19, 2) | field(width - 1, 0, 12);
}
inline uint32_t scissor(uint32_t ulx, uint32_t uly) {
    return 0xED000000u | field(ulx, 12, 12) | field(uly, 0, 12);
}
inline uint32_t scissorLow(uint32_t lrx, uint32_t lry) {
    return field(lrx, 12, 12) | field(lry, 0, 12);
}
// Sets the cycle type through the F3DEX2 form of set other mode high (shift 20, 2 bits).
inline uint32_t cycleType() {
    // F3DEX2 encodes the shift as 32 - 20 - 2 = 10 in bits 8 to 15, and the length minus one (1)
    // in the low byte.
    return 0xE3000000u | field(32 - 20 - 2, 8, 8) | field(2 - 1, 0, 8);
}
inline uint32_t cycle(uint32_t type) {
    return type << 20;
}
inline uint32_t fillRectHigh(uint32_t lrx, uint32_t lry) {
    return 0xF6000000u | field(lrx, 12, 12) | field(lry, 0, 12);
}
inline uint32_t rectLow(uint32_t ulx, uint32_t uly) {
    return field(ulx, 12, 12) | field(uly, 0, 12);
}
inline uint32_t texRectHigh(uint32_t lrx, uint32_t lry) {
    return 0xE4000000u | field(lrx, 12, 12) | field(lry, 0, 12);
}
constexpr uint32_t FillColor = 0xF7000000u;
constexpr uint32_t FullSync = 0xE9000000u;
constexpr uint32_t EndDL = 0xDF000000u;
constexpr uint32_t CallDL = 0xDE000000u;
constexpr uint32_t BranchDL = 0xDE010000u;
constexpr uint32_t SegmentWord(uint32_t segment) {
    // segment * 4 in the low bits; for example, segment 6 gives 24.
    return 0xDB060000u | (segment * 4);
}
} // namespace gbi

class DisplayListTest {
public:
    static constexpr uint32_t RDRAMSize = 1024 * 1024;
    static constexpr uint32_t TextAddress = 0x1000;
    static constexpr uint32_t DataAddress = 0x3000;
    static constexpr uint32_t TextSize = 0x1000;
    static constexpr uint32_t DataSize = 0x800;
    static constexpr uint32_t ListAddress = 0x10000;

    static inline const GBIInfo TestF3DEX2{"F3DEX2 test build", GBIId::F3DEX2, {}, 0};

    // rdram and miInterrupt are declared before state, so they exist when State receives their
    // addresses.
    DisplayListTest() : rdram(RDRAMSize), state(rdram.data(), RDRAMSize, &miInterrupt, countInterrupts) {
        for (uint32_t i = 0; i < TextSize; i++) {
            // Fixed byte patterns, so the hashes below match the bytes that loadUCodeGBI reads.
            rdram[TextAddress + i] = uint8_t(i * 7 + 3);
        }
        for (uint32_t i = 0; i < DataSize; i++) {
            rdram[DataAddress + i] = uint8_t(i * 13 + 1);
        }
        GBIDatabase database;
        database.text.push_back({TextSize, XXH3_64bits(&rdram[TextAddress], TextSize), {&TestF3DEX2}});
        database.data.push_back({DataSize, XXH3_64bits(&rdram[DataAddress], DataSize), {&TestF3DEX2}});
        // The interpreter must exist before state.setup, which calls setState and takes the
        // interpreter's RDP GBI.
        interpreter = std::make_unique<Interpreter>(database);
        // The counter is static and shared by all fixtures, so each test starts it at zero.
        interruptCount = 0;
        state.setup(&output, interpreter.get());
    }

    // One graphics task, as the renderer context runs it.
    void runTask(uint32_t listAddress, uint32_t text = TextAddress, uint32_t data = DataAddress) {
        // The RSP is reset before the microcode is loaded and the lists are walked.
        state.rsp.reset();
        interpreter->loadUCodeGBI(text, data, true);
        interpreter->processDisplayLists(listAddress);
    }

    ListWriter list(uint32_t address = ListAddress) { return ListWriter(rdram, address); }

    // Static because State takes a plain function pointer.
    static void countInterrupts() { interruptCount++; }
    static inline int interruptCount = 0;

    std::vector<uint8_t> rdram;
    uint32_t miInterrupt = 0;
    RecordingOutput output;
    State state;
    std::unique_ptr<Interpreter> interpreter;
};

} // namespace Lumira::testing
