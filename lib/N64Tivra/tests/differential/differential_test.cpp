// Every fixture run three ways on the same inputs: natively (the oracle), through its C
// text compiled into this test, and through the live generator. All must agree.
#include "../live_machine.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <unordered_map>

extern "C" {
#define FIXTURE(name) host_##name
#include "fixtures.h"
#undef FIXTURE

#define DECLARE_C_TEXT(name) void c_##name(uint8_t* rdram, tivra_context* ctx);
FIXTURE_LIST(DECLARE_C_TEXT)
#undef DECLARE_C_TEXT
extern const uint32_t c_function_vrams[];
extern tivra_func_t* const c_function_ptrs[];
extern const size_t c_function_count;
}

namespace {

using live_machine::Machine;
using live_machine::sx;

constexpr uint32_t io_address = 0x80100000;
constexpr uint32_t stack_top = 0x80200000;
constexpr uint32_t code_address = 0x81000000;
constexpr uint32_t ram_size = 0x01100000;

// The function lookup of whichever path runs.
std::unordered_map<uint32_t, tivra_func_t*>* active_lookup = nullptr;

} // namespace

extern "C" {

tivra_func_t* get_function(int32_t vram) {
    auto found = active_lookup->find(static_cast<uint32_t>(vram));
    if (found == active_lookup->end()) {
        ADD_FAILURE() << "no function at " << std::hex << vram;
        std::abort();
    }
    return found->second;
}

void switch_error(const char* func, uint32_t vram, uint32_t jtbl) {
    ADD_FAILURE() << "switch error in " << func << " at " << std::hex << vram << " for " << jtbl;
    std::abort();
}

void do_break(uint32_t vram) {
    ADD_FAILURE() << "break at " << std::hex << vram;
    std::abort();
}

int32_t host_scale_import(int32_t v) { return v * 3 + 1; }

// The import as translated code calls it: argument in a0, result in v0.
void scale_import(uint8_t*, tivra_context* ctx) {
    ctx->r2 = sx(static_cast<uint32_t>(host_scale_import(static_cast<int32_t>(ctx->r4))));
}

} // extern "C"

namespace {

tivra_func_t* live_get_function(uint32_t vram) { return get_function(static_cast<int32_t>(vram)); }

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Io record in console memory: 64-bit fields as two words, the more significant first.
void write_io(Machine& m, const Io& io) {
    auto put64 = [&](uint32_t address, uint64_t v) {
        m.word(address) = static_cast<uint32_t>(v >> 32);
        m.word(address + 4) = static_cast<uint32_t>(v);
    };
    for (int i = 0; i < 8; i++) {
        uint64_t bits;
        std::memcpy(&bits, &io.d[i], 8);
        put64(io_address + offsetof(Io, l) + 8 * i, static_cast<uint64_t>(io.l[i]));
        put64(io_address + offsetof(Io, d) + 8 * i, bits);
        std::memcpy(&m.word(io_address + offsetof(Io, s) + 4 * i), &io.s[i], 4);
        m.word(io_address + offsetof(Io, w) + 4 * i) = static_cast<uint32_t>(io.w[i]);
        std::memcpy(&m.ram[((io_address + offsetof(Io, h) + 2 * i) ^ 2) - 0x80000000u], &io.h[i], 2);
    }
    for (int i = 0; i < 32; i++) {
        m.byte(io_address + offsetof(Io, b) + i) = io.b[i];
    }
}

Io read_io(Machine& m) {
    Io io{};
    auto get64 = [&](uint32_t address) { return uint64_t{m.word(address)} << 32 | m.word(address + 4); };
    for (int i = 0; i < 8; i++) {
        uint64_t bits = get64(io_address + offsetof(Io, d) + 8 * i);
        std::memcpy(&io.d[i], &bits, 8);
        io.l[i] = static_cast<int64_t>(get64(io_address + offsetof(Io, l) + 8 * i));
        std::memcpy(&io.s[i], &m.word(io_address + offsetof(Io, s) + 4 * i), 4);
        io.w[i] = static_cast<int32_t>(m.word(io_address + offsetof(Io, w) + 4 * i));
        std::memcpy(&io.h[i], &m.ram[((io_address + offsetof(Io, h) + 2 * i) ^ 2) - 0x80000000u], 2);
    }
    for (int i = 0; i < 32; i++) {
        io.b[i] = m.byte(io_address + offsetof(Io, b) + i);
    }
    return io;
}

// Inputs every fixture accepts: nonzero divisors, no INT32_MIN / -1, selectors around
// the jump table's range, floats that convert to 32-bit integers.
Io make_inputs(uint32_t seed) {
    std::mt19937_64 rng(seed);
    Io io{};
    for (int i = 0; i < 8; i++) {
        io.l[i] = static_cast<int64_t>(rng());
        io.d[i] = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 64.0;
        io.s[i] = static_cast<float>(static_cast<int32_t>(rng() % 20001) - 10000) / 16.0f;
        io.w[i] = static_cast<int32_t>(rng());
        io.h[i] = static_cast<uint16_t>(rng());
    }
    for (uint8_t& b : io.b) {
        b = static_cast<uint8_t>(rng());
    }
    if (seed % 2 == 0) {
        io.w[0] = static_cast<int32_t>(rng() % 10) - 1;
        io.w[1] = static_cast<int32_t>(rng() % 10) - 1;
        io.w[2] = static_cast<int32_t>(rng() % 10);
        io.w[3] = static_cast<int32_t>(rng() % 12) - 2;
    }
    if (io.w[1] == 0 || io.w[1] == -1) {
        io.w[1] = 3;
    }
    if (seed % 3 == 0) {
        io.s[1] = io.s[0];
        io.d[1] = io.d[0];
    }
    return io;
}

struct Fixture {
    const char* name;
    void (*host)(Io*);
    tivra_func_t* c_text;
};

#define FIXTURE_ENTRY(name) {#name, host_##name, c_##name},
const Fixture fixtures[] = {FIXTURE_LIST(FIXTURE_ENTRY)};
#undef FIXTURE_ENTRY

class Differential : public testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() {
        binary_ = read_file(FIXTURE_BINARY);
        std::vector<uint8_t> symbols = read_file(FIXTURE_SYMBOLS);
        ASSERT_EQ(N64Tivra::read_symbol_file(symbols, binary_, {}, context_), N64Tivra::SymbolFileResult::Ok);
        context_.rom = binary_;
        for (const N64Tivra::SectionInfo& section : context_.sections) {
            section_addresses_.push_back(section.ram_addr);
        }
        N64Tivra::LiveGeneratorInputs inputs;
        inputs.get_function = live_get_function;
        inputs.switch_error = switch_error;
        inputs.do_break = do_break;
        inputs.section_addresses = section_addresses_.data();
        live_ = std::make_unique<N64Tivra::LiveGeneratorOutput>(live_machine::generate(context_, inputs));
        ASSERT_TRUE(live_->succeeded);
        ASSERT_EQ(context_.import_symbols.size(), 1u);
        live_->set_import_target(0, scale_import);
        for (size_t i = 0; i < context_.functions.size(); i++) {
            live_lookup_[context_.functions[i].vram] = live_->function_addresses[i];
        }
        for (size_t i = 0; i < c_function_count; i++) {
            c_lookup_[c_function_vrams[i]] = c_function_ptrs[i];
        }
    }
    static void TearDownTestSuite() { live_.reset(); }

    static uint32_t vram_of(tivra_func_t* c_text) {
        for (size_t i = 0; i < c_function_count; i++) {
            if (c_function_ptrs[i] == c_text) {
                return c_function_vrams[i];
            }
        }
        return 0;
    }

    Io run(tivra_func_t* function, std::unordered_map<uint32_t, tivra_func_t*>& lookup, const Io& inputs) {
        Machine m(ram_size);
        for (size_t i = 0; i + 4 <= binary_.size(); i += 4) {
            m.word(code_address + static_cast<uint32_t>(i)) =
                uint32_t{binary_[i]} << 24 | uint32_t{binary_[i + 1]} << 16 | uint32_t{binary_[i + 2]} << 8 | binary_[i + 3];
        }
        write_io(m, inputs);
        m.r(4) = sx(io_address);
        m.r(29) = sx(stack_top);
        m.r(31) = sx(0x80000000);
        active_lookup = &lookup;
        m.run(function);
        active_lookup = nullptr;
        return read_io(m);
    }

    static inline std::vector<uint8_t> binary_;
    static inline N64Tivra::SymbolContext context_;
    static inline std::vector<uint32_t> section_addresses_;
    static inline std::unique_ptr<N64Tivra::LiveGeneratorOutput> live_;
    static inline std::unordered_map<uint32_t, tivra_func_t*> live_lookup_;
    static inline std::unordered_map<uint32_t, tivra_func_t*> c_lookup_;
};

TEST_P(Differential, AllPathsAgreeWithTheOracle) {
    const Fixture& fixture = fixtures[GetParam()];
    uint32_t vram = vram_of(fixture.c_text);
    ASSERT_NE(vram, 0u);
    tivra_func_t* live_function = live_lookup_.at(vram);
    for (uint32_t seed = 1; seed <= 24; seed++) {
        Io inputs = make_inputs(seed);
        Io expected = inputs;
        fixture.host(&expected);
        Io c_text = run(fixture.c_text, c_lookup_, inputs);
        Io live = run(live_function, live_lookup_, inputs);
        EXPECT_EQ(std::memcmp(&c_text, &expected, sizeof(Io)), 0) << "C text, seed " << seed;
        EXPECT_EQ(std::memcmp(&live, &expected, sizeof(Io)), 0) << "live, seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Differential, testing::Range<size_t>(0, std::size(fixtures)),
                         [](const testing::TestParamInfo<size_t>& param) { return std::string(fixtures[param.param].name); });

} // namespace
