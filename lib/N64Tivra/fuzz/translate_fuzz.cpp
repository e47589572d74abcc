// libFuzzer target for instruction translation: the input's words (big-endian) form one
// function, followed by jr ra and its delay slot, which both generators translate. Every
// instruction form, traps and the other late additions included, must translate or be
// refused with a message; neither path may crash, and code the live generator accepts
// must finish into an executable block.
#include <N64Tivra/live_generator.hpp>
#include <N64Tivra/translate.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr uint32_t vram = 0x80000400;
constexpr size_t max_words = 64;

uint32_t swap(uint32_t w) { return __builtin_bswap32(w); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i + 4 <= size && words.size() < max_words; i += 4) {
        words.push_back(uint32_t{data[i]} << 24 | uint32_t{data[i + 1]} << 16 | uint32_t{data[i + 2]} << 8 | data[i + 3]);
    }
    words.push_back(0x03E00008);
    words.push_back(0);

    N64Tivra::SymbolContext context;
    N64Tivra::SectionInfo section;
    section.ram_addr = vram;
    section.size = static_cast<uint32_t>(words.size() * 4);
    section.relocatable = true;
    context.sections.push_back(section);
    N64Tivra::FunctionInfo func;
    func.vram = vram;
    func.name = "fuzzed";
    for (uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            context.rom.push_back(static_cast<uint8_t>(w >> shift));
        }
        func.words.push_back(swap(w));
    }
    context.functions_by_vram[vram].push_back(0);
    context.functions.push_back(func);

    // The translators report refusals on the standard streams; keep the run quiet.
    static FILE* quiet = [] {
        FILE* null = std::fopen("/dev/null", "w");
        if (null == nullptr) {
            std::abort();
        }
        return null;
    }();
    FILE* saved_out = stdout;
    FILE* saved_err = stderr;
    stdout = quiet;
    stderr = quiet;
    std::ostringstream text;
    const bool c_ok = N64Tivra::translate_function(context, 0, text, nullptr, false);

    N64Tivra::LiveGeneratorInputs inputs;
    N64Tivra::LiveGenerator live(context.functions.size(), inputs);
    std::ostringstream sink;
    const bool live_ok = live.translate(context, 0, sink, nullptr, false);
    N64Tivra::LiveGeneratorOutput output = live.finish();
    stdout = saved_out;
    stderr = saved_err;

    if (c_ok && text.str().find(";}") == std::string::npos) {
        std::fputs("a translation that succeeded has no function end\n", stderr);
        std::abort();
    }
    if (live_ok && output.succeeded && output.function_addresses.at(0) == nullptr) {
        std::fputs("the live generator accepted the function but placed no entry\n", stderr);
        std::abort();
    }
    return 0;
}
