// Any module either fails to parse or parses into one that specialises, with or without
// optimising, into no more words than it had, the same way twice, never reading past it.
// Inputs are raw modules or edits of a real one, so the fuzzer gets past the header at once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "combine_module.h"
#include "lumira/shaders/spirv_specialiser.h"

namespace {

using Lumira::test::combineModule;

// Odd first byte: 6-byte edits (word index, then a word XORed into it) of the real module;
// even: the bytes themselves. The first byte also picks the constants' values.
std::vector<uint32_t> moduleFrom(const uint8_t *data, size_t size) {
    if (data[0] & 1) {
        std::vector<uint32_t> words = combineModule;
        for (size_t at = 1; at + 6 <= size; at += 6) {
            uint16_t index;
            uint32_t flip;
            std::memcpy(&index, data + at, 2);
            std::memcpy(&flip, data + at + 2, 4);
            words[index % words.size()] ^= flip;
        }
        words.resize(words.size() - data[0] % 7);
        return words;
    }
    std::vector<uint32_t> words((size - 1) / 4);
    std::memcpy(words.data(), data + 1, words.size() * 4);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) {
        return 0;
    }
    const std::vector<uint32_t> words = moduleFrom(data, size);
    Lumira::SpirvSpecialiser specialiser;
    if (!specialiser.parse(words.data(), words.size() * 4)) {
        return 0;
    }
    std::vector<Lumira::SpirvSpecConstant> constants;
    for (uint32_t id = 0; id < 5; id++) {
        constants.push_back({id, {data[0] * 0x01010101u ^ (id << 3)}});
    }
    for (bool optimise : {false, true}) {
        std::vector<uint32_t> first;
        std::vector<uint32_t> second;
        const bool ok = Lumira::SpirvSpecialiser::specialise(specialiser, constants.data(), 5, first, optimise);
        if (ok != Lumira::SpirvSpecialiser::specialise(specialiser, constants.data(), 5, second, optimise) ||
            first != second) {
            std::abort();
        }
        if (ok && first.size() > words.size()) {
            std::abort();
        }
    }
    return 0;
}
