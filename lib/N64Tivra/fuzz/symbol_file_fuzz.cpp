// libFuzzer target for the mod symbol file reader. The input's first byte sizes the
// binary file (in 64-byte units, filled from the input's tail); the rest is the symbol
// file. Accepted files must survive a write and a second read unchanged.
#include <N64Tivra/symbol_file.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::vector<uint8_t> binary(size_t(data[0]) * 64);
    for (size_t i = 0; i < binary.size(); i++) {
        binary[i] = data[size - 1 - (i % size)];
    }
    std::span<const uint8_t> symbols(data + 1, size - 1);
    const N64Tivra::BaseSectionMap base_sections = {{0x1000, 0}, {0x2000, 1}};

    N64Tivra::SymbolContext context;
    if (N64Tivra::read_symbol_file(symbols, binary, base_sections, context) != N64Tivra::SymbolFileResult::Ok) {
        return 0;
    }
    context.reference_sections.resize(2);
    context.reference_sections[0].rom_addr = 0x1000;
    context.reference_sections[1].rom_addr = 0x2000;
    context.section_functions.assign(context.sections.size(), {});
    for (size_t i = 0; i < context.functions.size(); i++) {
        context.section_functions[context.functions[i].section_index].push_back(i);
    }
    std::vector<uint8_t> written = N64Tivra::write_symbol_file(context);
    N64Tivra::SymbolContext reread;
    if (N64Tivra::read_symbol_file(written, binary, base_sections, reread) != N64Tivra::SymbolFileResult::Ok ||
        reread.functions.size() != context.functions.size() || reread.exported_funcs != context.exported_funcs) {
        std::fputs("a file the reader accepted did not survive a write and a read\n", stderr);
        std::abort();
    }
    return 0;
}
