// Throughput of the translator's stages: decoding, reading a symbol file and writing
// the C text of a function.
#include <N64Tivra/mips/instruction.hpp>
#include <N64Tivra/symbol_file.hpp>
#include <N64Tivra/translate.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

namespace {

// Reverses the byte order of a word, so 0x11223344 becomes 0x44332211. Every generated word is
// stored this way.
uint32_t swap(uint32_t w) { return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24); }

// A straight-line function of typical data-flow instructions with a branch every 16.
N64Tivra::SymbolContext synthetic_context(size_t functions, size_t words_per_function) {
    // The fixed seed makes every run build the same sequence of template words.
    std::mt19937 rng(7);
    const uint32_t templates[] = {
        0x27BDFFE8, // addiu sp, sp, -24
        0x8FA40010, // lw a0, 16(sp)
        0xAFA50014, // sw a1, 20(sp)
        0x00851021, // addu v0, a0, a1
        0x000418C0, // sll v1, a0, 3
        0x3C028010, // lui v0, 0x8010
        0x00A2202A, // slt a0, a1, v0
        0x46062000, // add.s f0, f4, f6
    };
    N64Tivra::SymbolContext ctx;
    N64Tivra::SectionInfo section;
    section.ram_addr = 0x80100000;
    // The section spans all functions back to back at 4 bytes per word.
    section.size = static_cast<uint32_t>(functions * words_per_function * 4);
    section.relocatable = true;
    ctx.sections.push_back(section);
    ctx.section_functions.resize(1);
    for (size_t f = 0; f < functions; f++) {
        N64Tivra::FunctionInfo func;
        // With 64 words per function, function 2 sits at vram 0x80100200 and rom 0x200.
        func.vram = section.ram_addr + static_cast<uint32_t>(f * words_per_function * 4);
        func.rom = static_cast<uint32_t>(f * words_per_function * 4);
        func.name = "func_" + std::to_string(f);
        // Stops two words short so the last two slots hold jr ra and the zero word after it.
        for (size_t i = 0; i + 2 < words_per_function; i++) {
            uint32_t word = templates[rng() % std::size(templates)];
            if (i % 16 == 15) {
                // MIPS branch offsets count from the delay slot at i+1, so the target is
                // i+1+(n-i-3) = n-2, the jr ra word. For example, n = 64 and i = 15 gives offset
                // 46 and target 62.
                word = 0x10800000 | static_cast<uint32_t>((words_per_function - i - 3) & 0xFFFF); // beqz a0 forward
            }
            func.words.push_back(swap(word));
        }
        func.words.push_back(swap(0x03E00008)); // jr ra
        func.words.push_back(0);
        // The index is taken before push_back, so both tables record the new function's position.
        ctx.section_functions[0].push_back(ctx.functions.size());
        ctx.functions_by_vram[func.vram].push_back(ctx.functions.size());
        ctx.functions.push_back(func);
    }
    return ctx;
}

void BM_Decode(benchmark::State& state) {
    std::mt19937 rng(1);
    // The 4096 random words include encodings that are not valid instructions. The address
    // advances 4 per word, starting from 0x80000000 each iteration.
    std::vector<uint32_t> words(4096);
    for (uint32_t& w : words) {
        w = rng();
    }
    for (auto _ : state) {
        uint32_t address = 0x80000000;
        for (uint32_t w : words) {
            N64Tivra::mips::Instruction instr(w, address);
            benchmark::DoNotOptimize(instr.id());
            address += 4;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_Decode);

void BM_TranslateToCText(benchmark::State& state) {
    N64Tivra::SymbolContext ctx = synthetic_context(1, static_cast<size_t>(state.range(0)));
    std::ostringstream out;
    for (auto _ : state) {
        // Clears the stream each iteration so output from earlier iterations does not accumulate.
        out.str("");
        benchmark::DoNotOptimize(N64Tivra::translate_function(ctx, 0, out, nullptr, false));
    }
    // Items are the words of the single function, 256 or 4096 per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TranslateToCText)->Arg(256)->Arg(4096);

void BM_ReadSymbolFile(benchmark::State& state) {
    N64Tivra::SymbolContext ctx = synthetic_context(static_cast<size_t>(state.range(0)), 64);
    for (size_t i = 0; i < ctx.functions.size(); i++) {
        // Adds one relocation per function at its vram, all with the same target offset and type.
        ctx.sections[0].relocs.push_back({.address = ctx.functions[i].vram, .target_offset = 0x40, .type = 4});
    }
    std::vector<uint8_t> file = N64Tivra::write_symbol_file(ctx);
    // A zero-filled binary the size of the section: 1000 functions × 64 words × 4 = 256,000 bytes.
    std::vector<uint8_t> binary(ctx.sections[0].size);
    for (auto _ : state) {
        // A fresh context each iteration, so every read starts empty.
        N64Tivra::SymbolContext read;
        benchmark::DoNotOptimize(N64Tivra::read_symbol_file(file, binary, {}, read));
    }
    // Bytes processed count both the symbol file and the binary per read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (file.size() + binary.size())));
}
BENCHMARK(BM_ReadSymbolFile)->Arg(1000);

} // namespace
