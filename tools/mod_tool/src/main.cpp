// tivra-mod-tool: turns a linked mod ELF and its JSON description into the mod's
// binary file and symbol file, and optionally the C text of its functions.
#include "c_output.hpp"
#include "elf_file.hpp"
#include "mod_builder.hpp"
#include "mod_description.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace {

constexpr const char* usage =
    "usage: tivra-mod-tool --elf MOD.elf --description MOD.json --binary mod_binary.bin --symbols mod_syms.bin\n"
    "                      [--c-output FILE.c --c-include HEADER [--c-prefix PREFIX]]\n"
    "Imports and events named in the description may be left undefined in the ELF or\n"
    "defined at any placeholder address.\n";

struct Options {
    std::string elf, description, binary, symbols, c_output, c_include, c_prefix;
};

// Reads the whole file as bytes; an unopenable path throws.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(fmt::format("cannot open {}", path));
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes through a temporary file so a failed run never leaves half a file behind.
void write_file(const std::string& path, const std::string& contents) {
    // The temporary sits beside the target, and rename then replaces the target with it.
    std::string temp = path + ".temp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        // A stream that failed to open also fails here, since its write and flush leave it in a
        // failed state.
        if (!out.flush()) {
            throw std::runtime_error(fmt::format("cannot write {}", temp));
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        throw std::runtime_error(fmt::format("cannot replace {}", path));
    }
}

// Each flag takes the next argument and a repeated flag keeps its last value; an unknown flag, a
// flag with nothing after it, a missing required path, or --c-output without --c-include makes
// main print usage and return 2.
std::optional<Options> parse_args(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string* target = arg == "--elf"           ? &o.elf
                              : arg == "--description" ? &o.description
                              : arg == "--binary"      ? &o.binary
                              : arg == "--symbols"     ? &o.symbols
                              : arg == "--c-output"    ? &o.c_output
                              : arg == "--c-include"   ? &o.c_include
                              : arg == "--c-prefix"    ? &o.c_prefix
                                                       : nullptr;
        if (target == nullptr || i + 1 >= argc) {
            return std::nullopt;
        }
        *target = argv[++i];
    }
    if (o.elf.empty() || o.description.empty() || o.binary.empty() || o.symbols.empty() ||
        (!o.c_output.empty() && o.c_include.empty())) {
        return std::nullopt;
    }
    return o;
}

void run(const Options& options) {
    // All inputs are read, parsed and built in memory before any output is written, so a parse or
    // build error leaves earlier outputs untouched.
    modtool::ElfFile elf(read_file(options.elf));
    std::vector<uint8_t> description_bytes = read_file(options.description);
    modtool::ModDescription description =
        modtool::parse_mod_description(std::string(description_bytes.begin(), description_bytes.end()));
    modtool::BuiltMod mod = modtool::build_mod(elf, description);

    std::vector<uint8_t> symbols = N64Tivra::write_symbol_file(mod.context);
    if (symbols.empty()) {
        throw std::runtime_error("the symbol file could not be written");
    }
    // What the mod loader will see: the files read back as it reads them.
    N64Tivra::SymbolContext loaded;
    // The symbol file is read back with the binary and base sections before either is written, so
    // a pair that would not load is never written.
    N64Tivra::SymbolFileResult result = N64Tivra::read_symbol_file(symbols, mod.binary, mod.base_sections, loaded);
    if (result != N64Tivra::SymbolFileResult::Ok) {
        throw std::runtime_error(fmt::format("the written symbol file does not read back (result {})", int(result)));
    }
    // The binary is written before the symbol file; each replaces its target through write_file.
    write_file(options.binary, std::string(mod.binary.begin(), mod.binary.end()));
    write_file(options.symbols, std::string(symbols.begin(), symbols.end()));

    if (!options.c_output.empty()) {
        std::vector<std::string> names;
        // Names come from the built context by function index, the order write_c_output expects
        // for `names`.
        for (const N64Tivra::FunctionInfo& func : mod.context.functions) {
            names.push_back(func.name);
        }
        // The read-back context gets the binary as its code image, since write_c_output reads
        // instruction words from it.
        loaded.rom = mod.binary; // the code image the loader builds from the binary
        std::ostringstream text;
        modtool::write_c_output(text, loaded, names, {options.c_include, options.c_prefix});
        write_file(options.c_output, text.str());
    }
}

} // namespace

// Returns 2 for bad arguments, 1 for any exception from run with its message on stderr, and 0
// otherwise.
int main(int argc, char** argv) {
    std::optional<Options> options = parse_args(argc, argv);
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        run(*options);
    } catch (const std::exception& error) {
        fmt::print(stderr, "tivra-mod-tool: {}\n", error.what());
        return 1;
    }
    return 0;
}
