// A one-section symbol context around hand-assembled code, for translation tests.
#pragma once

#include <N64Tivra/symbol_context.hpp>
#include <N64Tivra/translate.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace test_context {

// Reverses the byte order of a word: 0x11223344 becomes 0x44332211.
inline uint32_t byteswap(uint32_t w) { return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24); }

// The section holds `image` (instruction and data words) at vram; function k covers
// function_sizes[k] words, laid out back to back from the start.
inline N64Tivra::SymbolContext make_context(uint32_t vram, const std::vector<uint32_t>& image,
                                            const std::vector<size_t>& function_sizes) {
    N64Tivra::SymbolContext ctx;
    N64Tivra::SectionInfo section;
    section.ram_addr = vram;
    // Size in bytes, four per image word, so five words give 20.
    section.size = static_cast<uint32_t>(image.size() * 4);
    section.relocatable = true;
    ctx.sections.push_back(section);
    for (uint32_t w : image) {
        // Each word goes into rom most significant byte first, so rom holds the image in
        // big-endian order from offset 0.
        for (int shift = 24; shift >= 0; shift -= 8) {
            ctx.rom.push_back(static_cast<uint8_t>(w >> shift));
        }
    }
    size_t start = 0;
    for (size_t k = 0; k < function_sizes.size(); k++) {
        N64Tivra::FunctionInfo func;
        // Function k starts after the words of all earlier functions: with vram 0x80000400 and
        // sizes {4, 2}, func_1 gets vram 0x80000410 and rom offset 0x10.
        func.vram = vram + static_cast<uint32_t>(start * 4);
        func.rom = static_cast<uint32_t>(start * 4);
        func.name = "func_" + std::to_string(k);
        // The sizes must not add up to more than image.size(); func.words holds each covered word
        // byte-reversed.
        for (size_t i = 0; i < function_sizes[k]; i++) {
            func.words.push_back(byteswap(image[start + i]));
        }
        // Each entry address maps to k, the index this function gets in functions once pushed
        // below.
        ctx.functions_by_vram[func.vram].push_back(k);
        ctx.functions.push_back(func);
        start += function_sizes[k];
    }
    return ctx;
}

struct Translation {
    bool ok;
    std::string text;   // the C text
    std::string out;    // standard output
    std::string err;    // standard error
};

inline Translation translate(const N64Tivra::SymbolContext& ctx, size_t func_index,
                             N64Tivra::StaticFunctionLists* statics = nullptr) {
    std::ostringstream text;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = N64Tivra::translate_function(ctx, func_index, text, statics, false);
    // Flushed before the capture ends so that output still buffered in the C streams lands in out
    // and err.
    std::fflush(stdout);
    std::fflush(stderr);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {ok, text.str(), out, err};
}

} // namespace test_context
