// Build step of the differential tests: turns the fixtures' MIPS ELF into the mod binary
// and symbol file that the live path loads, and the C text of the same code as the mod
// loader would see it (read back from those files).
#include "c_output.hpp"
#include "elf_file.hpp"
#include "mod_builder.hpp"
#include "mod_description.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot open ") + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const char* path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out.flush()) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fputs("usage: make_fixture_code ELF DESCRIPTION BINARY SYMBOLS C_TEXT C_INCLUDE\n", stderr);
        return 2;
    }
    try {
        modtool::ElfFile elf(read_file(argv[1]));
        std::vector<uint8_t> description = read_file(argv[2]);
        modtool::BuiltMod mod =
            modtool::build_mod(elf, modtool::parse_mod_description(std::string(description.begin(), description.end())));
        std::vector<uint8_t> symbols = N64Tivra::write_symbol_file(mod.context);
        N64Tivra::SymbolContext loaded;
        if (N64Tivra::read_symbol_file(symbols, mod.binary, mod.base_sections, loaded) != N64Tivra::SymbolFileResult::Ok) {
            throw std::runtime_error("the symbol file does not read back");
        }
        // Jump tables are read from the code image.
        loaded.rom = mod.binary;
        std::vector<std::string> names;
        for (const N64Tivra::FunctionInfo& func : mod.context.functions) {
            names.push_back(func.name);
        }
        std::ostringstream text;
        modtool::write_c_output(text, loaded, names, {argv[6], "c_"});
        write_file(argv[3], std::string(mod.binary.begin(), mod.binary.end()));
        write_file(argv[4], std::string(symbols.begin(), symbols.end()));
        write_file(argv[5], text.str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fixture_code: %s\n", error.what());
        return 1;
    }
    return 0;
}
