// Runs the differential fixtures through each path: natively (the oracle), through their
// C text compiled into the program, and through the live generator, on one emulated
// memory per path. Shared by the differential tests and the translator benchmark.
#pragma once

extern "C" {
#define FIXTURE(name) host_##name
#include "fixtures.h"
#undef FIXTURE
}

#include <N64Tivra/live_generator.hpp>
#include <N64Tivra/symbol_context.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace fixture_harness {

struct Fixture {
    const char* name;
    void (*host)(Io*);
    tivra_func_t* c_text;
    uint32_t vram;
};

std::span<const Fixture> fixtures();

// Inputs every fixture accepts: nonzero divisors, no INT32_MIN / -1, selectors around
// the jump table's range, floats that convert to 32-bit integers.
Io make_inputs(uint32_t seed);

enum class Path { CText, Live };

class Harness {
public:
    // Reads the fixtures' mod binary and symbol file and generates their live code.
    Harness(const char* binary_path, const char* symbols_path);
    ~Harness();

    bool live_succeeded() const { return live_.succeeded; }
    const N64Tivra::SymbolContext& context() const { return context_; }
    // Translates every function live once more, as a mod load would.
    N64Tivra::LiveGeneratorOutput generate_live() const;

    // Runs one fixture on the inputs and returns the record as the code left it.
    Io run(Path path, const Fixture& fixture, const Io& inputs);
    // Runs it without reading the record back, for timing.
    void run_only(Path path, const Fixture& fixture);

    // One emulated memory and register context per path, reused from run to run.
    struct Memory;

private:
    Memory& prepare(Path path, const Fixture& fixture, tivra_func_t*& function);

    std::vector<uint8_t> binary_;
    N64Tivra::SymbolContext context_;
    std::vector<uint32_t> section_addresses_;
    N64Tivra::LiveGeneratorOutput live_;
    std::unordered_map<uint32_t, tivra_func_t*> live_lookup_;
    std::unordered_map<uint32_t, tivra_func_t*> c_lookup_;
    std::unique_ptr<Memory> memory_[2];
};

} // namespace fixture_harness
