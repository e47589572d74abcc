/*
 * Loads the fixtures' code image and symbol file, generates their live code once, and keeps a
 * vram-to-function map for each path, with one emulated memory per path holding a copy of the
 * image. run writes an Io record into console memory at io_address in big-endian word order,
 * resets the registers, calls the path's function and reads the record back. Translated code
 * reaches the harness through the extern "C" hooks. get_function reads active_lookup, which
 * prepare points at the running path's map, so calls resolve within the same path.
 */
#include "fixture_harness.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

extern "C" {
// Declares the C-text function c_name for every fixture FIXTURE_LIST names.
#define DECLARE_C_TEXT(name) void c_##name(uint8_t* rdram, tivra_context* ctx);
FIXTURE_LIST(DECLARE_C_TEXT)
#undef DECLARE_C_TEXT
extern const uint32_t c_function_vrams[];
extern tivra_func_t* const c_function_ptrs[];
extern const size_t c_function_count;
}

namespace fixture_harness {
namespace {

// The Io record lives at 0x80100000 and the stack starts at 0x80200000. The image is copied to
// 0x81000000. RAM index is address − 0x80000000, so ram_size 0x01100000 ends at 0x81100000 and
// leaves 1 MiB for the image.
constexpr uint32_t io_address = 0x80100000;
constexpr uint32_t stack_top = 0x80200000;
constexpr uint32_t code_address = 0x81000000;
constexpr uint32_t ram_size = 0x01100000;

// The function lookup of whichever path runs.
std::unordered_map<uint32_t, tivra_func_t*>* active_lookup = nullptr;

// Aborts instead of returning, since the translated code that called in has no way to go on.
[[noreturn]] void fail(const char* what, uint32_t value) {
    std::fprintf(stderr, "fixture harness: %s 0x%08X\n", what, value);
    std::abort();
}

// Sign-extends a 32-bit value into a 64-bit register: 0x80100000 becomes 0xFFFFFFFF80100000.
constexpr gpr sx(uint32_t value) { return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value))); }

} // namespace
} // namespace fixture_harness

extern "C" {

// Resolves a call by address in the map prepare installed last; an address outside that map
// aborts.
tivra_func_t* get_function(int32_t vram) {
    auto found = fixture_harness::active_lookup->find(static_cast<uint32_t>(vram));
    if (found == fixture_harness::active_lookup->end()) {
        fixture_harness::fail("no function at", static_cast<uint32_t>(vram));
    }
    return found->second;
}

void switch_error(const char*, uint32_t vram, uint32_t) { fixture_harness::fail("switch error at", vram); }

void do_break(uint32_t vram) { fixture_harness::fail("break at", vram); }

// Multiplies as unsigned so overflow wraps: 5 gives 16, and 0x60000000 wraps to 0x20000001.
int32_t host_scale_import(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 3 + 1); }

// The import as translated code calls it: argument in a0, result in v0.
void scale_import(uint8_t*, tivra_context* ctx) {
    // Reads the argument from r4, the low 32 bits of a0, and writes the sign-extended result to
    // r2, which is v0.
    ctx->r2 = fixture_harness::sx(static_cast<uint32_t>(host_scale_import(static_cast<int32_t>(ctx->r4))));
}

} // extern "C"

namespace fixture_harness {

struct Harness::Memory {
    std::vector<uint8_t> ram = std::vector<uint8_t>(ram_size);
    tivra_context ctx{};

    // Each console word is held as one native uint32_t at address − 0x80000000; the address must
    // be 4-aligned and inside the RAM.
    uint32_t& word(uint32_t address) { return *reinterpret_cast<uint32_t*>(ram.data() + (address - 0x80000000u)); }
    // With words stored natively, XOR 3 finds a big-endian byte inside its word on a little-endian
    // host: console 0x80100001 is RAM index 0x100002.
    uint8_t& byte(uint32_t address) { return ram[(address ^ 3) - 0x80000000u]; }
    // The same mapping for halfwords with XOR 2: 0x80100002 becomes index 0x100000.
    uint16_t* half(uint32_t address) { return reinterpret_cast<uint16_t*>(ram.data() + ((address ^ 2) - 0x80000000u)); }
};

namespace {

// A missing or unreadable file yields an empty vector.
std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Linear search of the C text's tables; 0 means the function was not found, which the differential
// test asserts against.
uint32_t vram_of(tivra_func_t* c_text) {
    for (size_t i = 0; i < c_function_count; i++) {
        if (c_function_ptrs[i] == c_text) {
            return c_function_vrams[i];
        }
    }
    return 0;
}

// Each entry pairs the name, the host oracle host_name, the C text c_name and the vram found for
// it.
#define FIXTURE_ENTRY(name) {#name, host_##name, c_##name, vram_of(c_##name)},
const Fixture fixture_table[] = {FIXTURE_LIST(FIXTURE_ENTRY)};
#undef FIXTURE_ENTRY

// The record in console memory: 64-bit fields as two words, the more significant first.
void put64(Harness::Memory& m, uint32_t address, uint64_t v) {
    // Big-endian record layout: the high word goes at the lower address.
    m.word(address) = static_cast<uint32_t>(v >> 32);
    m.word(address + 4) = static_cast<uint32_t>(v);
}

uint64_t get64(Harness::Memory& m, uint32_t address) { return uint64_t{m.word(address)} << 32 | m.word(address + 4); }

} // namespace

std::span<const Fixture> fixtures() { return fixture_table; }

// The same seed always yields the same record. Each d[i] is a multiple of 1/64 within ±15625, and
// each s[i] is a multiple of 1/16 within ±625, both well inside the 32-bit integer range.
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
        // Even seeds replace w0 to w3 with small values: w0 and w1 in -1..8, w2 in 0..9, w3 in
        // -2..9.
        io.w[0] = static_cast<int32_t>(rng() % 10) - 1;
        io.w[1] = static_cast<int32_t>(rng() % 10) - 1;
        io.w[2] = static_cast<int32_t>(rng() % 10);
        io.w[3] = static_cast<int32_t>(rng() % 12) - 2;
    }
    // Runs after the even-seed override, so for every seed w1 is never 0 or -1 and int_arith
    // divides without a fault or overflow.
    if (io.w[1] == 0 || io.w[1] == -1) {
        io.w[1] = 3;
    }
    // Every third seed makes the operands equal, so the equality branches in the float and double
    // fixtures are taken.
    if (seed % 3 == 0) {
        io.s[1] = io.s[0];
        io.d[1] = io.d[0];
    }
    return io;
}

// If the symbol file or live generation fails, the constructor returns early with the lookups and
// memories still empty; the tests check live_succeeded() before running.
Harness::Harness(const char* binary_path, const char* symbols_path) : binary_(read_file(binary_path)) {
    std::vector<uint8_t> symbols = read_file(symbols_path);
    if (N64Tivra::read_symbol_file(symbols, binary_, {}, context_) != N64Tivra::SymbolFileResult::Ok) {
        return;
    }
    // Jump tables are read from the code image.
    context_.rom = binary_;
    // The generator is given this vector's data pointer, so it is filled before generate_live and
    // not resized afterwards.
    for (const N64Tivra::SectionInfo& section : context_.sections) {
        section_addresses_.push_back(section.ram_addr);
    }
    live_ = generate_live();
    if (!live_.succeeded) {
        return;
    }
    // Binds the binary's import index 0 to scale_import for the live path.
    live_.set_import_target(0, scale_import);
    // function_addresses is indexed like context_.functions, which pairs each vram with its live
    // code.
    for (size_t i = 0; i < context_.functions.size(); i++) {
        live_lookup_[context_.functions[i].vram] = live_.function_addresses[i];
    }
    for (size_t i = 0; i < c_function_count; i++) {
        c_lookup_[c_function_vrams[i]] = c_function_ptrs[i];
    }
    for (std::unique_ptr<Memory>& memory : memory_) {
        memory = std::make_unique<Memory>();
        // Both memories get the image, assembled from big-endian file bytes into native words.
        // Trailing bytes short of a full word are dropped.
        for (size_t i = 0; i + 4 <= binary_.size(); i += 4) {
            memory->word(code_address + static_cast<uint32_t>(i)) = uint32_t{binary_[i]} << 24 |
                                                                    uint32_t{binary_[i + 1]} << 16 |
                                                                    uint32_t{binary_[i + 2]} << 8 | binary_[i + 3];
        }
    }
}

Harness::~Harness() = default;

// The generator's text output goes into a discarded sink. Translation stops at the first function
// that fails, and finish() reports the result.
N64Tivra::LiveGeneratorOutput Harness::generate_live() const {
    N64Tivra::LiveGeneratorInputs inputs;
    inputs.get_function = get_function;
    inputs.switch_error = switch_error;
    inputs.do_break = do_break;
    inputs.section_addresses = section_addresses_.data();
    N64Tivra::LiveGenerator generator(context_.functions.size(), inputs);
    std::ostringstream sink;
    for (size_t i = 0; i < context_.functions.size(); i++) {
        if (!generator.translate(context_, i, sink, nullptr, false)) {
            break;
        }
    }
    return generator.finish();
}

// Zeroes the registers but not the RAM, so memory keeps what earlier runs left apart from the
// fields run rewrites. a0 points at the record and sp at stack_top; ra is set to sign-extended
// 0x80000000.
Harness::Memory& Harness::prepare(Path path, const Fixture& fixture, tivra_func_t*& function) {
    Memory& m = *memory_[static_cast<int>(path)];
    std::memset(&m.ctx, 0, sizeof(m.ctx));
    m.ctx.f_odd = &m.ctx.f0.u32l + 1; // FR = 0, as the o32 code expects
    m.ctx.r4 = sx(io_address);
    m.ctx.r29 = sx(stack_top);
    m.ctx.r31 = sx(0x80000000);
    // Must precede the call so get_function resolves calls within the same path.
    active_lookup = path == Path::Live ? &live_lookup_ : &c_lookup_;
    // at() throws if the live code has no function at the fixture's vram.
    function = path == Path::Live ? live_lookup_.at(fixture.vram) : fixture.c_text;
    return m;
}

// Leaves the record as the previous run on this path wrote it.
void Harness::run_only(Path path, const Fixture& fixture) {
    tivra_func_t* function = nullptr;
    Memory& m = prepare(path, fixture, function);
    function(m.ram.data(), &m.ctx);
}

Io Harness::run(Path path, const Fixture& fixture, const Io& io) {
    tivra_func_t* function = nullptr;
    Memory& m = prepare(path, fixture, function);
    // Every field goes to its offsetof(Io, ...) position within the console record. Doubles and
    // 64-bit integers go in as two words, floats as their raw bits, halves through half() and
    // bytes through byte().
    for (int i = 0; i < 8; i++) {
        uint64_t bits;
        std::memcpy(&bits, &io.d[i], 8);
        put64(m, io_address + offsetof(Io, l) + 8 * i, static_cast<uint64_t>(io.l[i]));
        put64(m, io_address + offsetof(Io, d) + 8 * i, bits);
        std::memcpy(&m.word(io_address + offsetof(Io, s) + 4 * i), &io.s[i], 4);
        m.word(io_address + offsetof(Io, w) + 4 * i) = static_cast<uint32_t>(io.w[i]);
        *m.half(io_address + offsetof(Io, h) + 2 * i) = io.h[i];
    }
    for (int i = 0; i < 32; i++) {
        m.byte(io_address + offsetof(Io, b) + i) = io.b[i];
    }
    // The function returns when the translated code does, with the results left in console memory.
    function(m.ram.data(), &m.ctx);
    Io out{};
    // Reads the record back with the same layout and byte order it was written in.
    for (int i = 0; i < 8; i++) {
        uint64_t bits = get64(m, io_address + offsetof(Io, d) + 8 * i);
        std::memcpy(&out.d[i], &bits, 8);
        out.l[i] = static_cast<int64_t>(get64(m, io_address + offsetof(Io, l) + 8 * i));
        std::memcpy(&out.s[i], &m.word(io_address + offsetof(Io, s) + 4 * i), 4);
        out.w[i] = static_cast<int32_t>(m.word(io_address + offsetof(Io, w) + 4 * i));
        out.h[i] = *m.half(io_address + offsetof(Io, h) + 2 * i);
    }
    for (int i = 0; i < 32; i++) {
        out.b[i] = m.byte(io_address + offsetof(Io, b) + i);
    }
    return out;
}

} // namespace fixture_harness
