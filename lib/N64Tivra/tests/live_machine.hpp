// An emulated memory and register context for running live-generated code in tests, and
// the generation of a whole symbol context into one output.
#pragma once

#include <N64Tivra/live_generator.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

namespace live_machine {

inline constexpr uint32_t default_ram_size = 1 << 20;

// A 32-bit value as registers hold it: sign-extended.
constexpr gpr sx(uint32_t value) { return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value))); }

struct Machine {
    std::vector<uint8_t> ram;
    tivra_context ctx{};

    explicit Machine(uint32_t ram_size = default_ram_size) : ram(ram_size) { set_fr(false); }

    uint8_t* rdram() { return ram.data(); }
    // FR = 0: odd register n is the upper word of slot n - 1; FR = 1: slot n's first word.
    void set_fr(bool fr) { ctx.f_odd = fr ? &ctx.f1.u32l : &ctx.f0.u32l + 1; }
    gpr& r(uint32_t n) { return (&ctx.r0)[n]; }
    fpr& f(uint32_t n) { return (&ctx.f0)[n]; }
    uint32_t& word(uint32_t address) { return *reinterpret_cast<uint32_t*>(ram.data() + (address - 0x80000000u)); }
    uint8_t& byte(uint32_t address) { return ram[(address ^ 3) - 0x80000000u]; }
    void run(tivra_func_t* function) { function(rdram(), &ctx); }
};

// Translates every function of the context with one live generator.
inline N64Tivra::LiveGeneratorOutput generate(const N64Tivra::SymbolContext& context,
                                              const N64Tivra::LiveGeneratorInputs& inputs, bool* translated = nullptr) {
    N64Tivra::LiveGenerator generator(context.functions.size(), inputs);
    std::ostringstream sink;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = true;
    for (size_t i = 0; i < context.functions.size(); i++) {
        ok = generator.translate(context, i, sink, nullptr, false) && ok;
    }
    testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok || translated != nullptr) << errors;
    if (translated != nullptr) {
        *translated = ok;
    }
    return generator.finish();
}

} // namespace live_machine
