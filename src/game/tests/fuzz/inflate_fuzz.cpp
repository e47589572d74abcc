// Inflates arbitrary bytes as one of the game image's compressed code streams.
#include "tivra/game_entry.hpp"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Far below the game's own limit, so the fuzzer's memory cap is never the finding.
    constexpr std::size_t limit = std::size_t{16} << 20;
    std::string out;
    try {
        tivra::inflate_to_string(limit, out, data, size);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
