// tivra-program-tool: a linked console program and its description in, its translated
// functions, tables, header and ".z64" images out; or the natives' linker symbols that
// the program links against.
#include "elf_file.hpp"
#include "image_header.hpp"
#include "program_builder.hpp"
#include "program_description.hpp"
#include "program_output.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two modes: the linker-symbols mode needs only the description, and the program mode needs the
// ELF and an output directory.
constexpr const char* usage =
    "usage: tivra-program-tool --description PROGRAM.json --linker-symbols NATIVES.ld\n"
    "       tivra-program-tool --description PROGRAM.json --elf PROGRAM.elf --out-dir DIR\n";

// Reads the whole file as raw bytes; a path that cannot be opened throws with the path in the
// message.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates any existing file; a failed write surfaces when flush reports the stream's failure.
void write_file(const fs::path& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The ELF is built and translated once, and every image variant and generated source comes from
// the same BuiltProgram.
void write_program(const programtool::ProgramDescription& description, const fs::path& elf_path,
                   const fs::path& out_dir) {
    const modtool::ElfFile elf(read_file(elf_path));
    programtool::BuiltProgram program = programtool::build_program(elf, description);
    const std::vector<std::string> texts = programtool::translate_program(program);

    fs::create_directories(out_dir);
    std::vector<programtool::WrittenImage> images;
    for (const programtool::ProgramDescription::Image& image : description.images) {
        const std::vector<uint8_t> bytes = programtool::image_variant(program, image);
        // The absolute path and the digest of each image are kept in images, which
        // write_tables_cpp takes, so the images are written before the tables.
        const fs::path path = fs::absolute(out_dir / (image.name + ".z64"));
        write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        images.push_back({image.name, path, programtool::image_digest(bytes)});
    }
    std::ostringstream functions;
    programtool::write_functions_c(functions, program, texts);
    // The four generated sources are named after description.name; for example, the name "demo"
    // gives demo_functions.c, demo_tables.cpp, demo_entry.c and demo_program.hpp.
    write_file(out_dir / (description.name + "_functions.c"), functions.str());
    std::ostringstream tables;
    programtool::write_tables_cpp(tables, program, description, images);
    write_file(out_dir / (description.name + "_tables.cpp"), tables.str());
    std::ostringstream entry;
    programtool::write_entry_c(entry, program, description);
    write_file(out_dir / (description.name + "_entry.c"), entry.str());
    std::ostringstream header;
    programtool::write_program_header(header, description);
    write_file(out_dir / (description.name + "_program.hpp"), header.str());
}

} // namespace

int main(int argc, char** argv) {
    fs::path description_path, elf_path, out_dir, linker_symbols;
    // Options come in flag-value pairs; a flag given twice keeps its last value, and an unknown
    // flag stops with exit code 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--description") == 0) {
            description_path = argv[i + 1];
        } else if (std::strcmp(argv[i], "--elf") == 0) {
            elf_path = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out-dir") == 0) {
            out_dir = argv[i + 1];
        } else if (std::strcmp(argv[i], "--linker-symbols") == 0) {
            linker_symbols = argv[i + 1];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // Exactly one mode must hold: "--linker-symbols" alone, or "--elf" together with "--out-dir".
    const bool link_mode = !linker_symbols.empty() && elf_path.empty() && out_dir.empty();
    const bool program_mode = linker_symbols.empty() && !elf_path.empty() && !out_dir.empty();
    // An even argc means a trailing flag without a value, which the loop skipped. Since the two
    // modes cannot both be true, link_mode == program_mode catches the case where neither holds.
    // For example, "--description p.json --elf p.elf" sets neither mode and prints the usage.
    if (argc % 2 != 1 || description_path.empty() || link_mode == program_mode) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Any failure in reading, parsing or building ends with exit code 1 and the message; usage
    // errors use 2.
    try {
        const std::vector<uint8_t> text = read_file(description_path);
        const programtool::ProgramDescription description =
            programtool::parse_program_description(std::string(text.begin(), text.end()));
        if (link_mode) {
            write_file(linker_symbols, programtool::linker_symbols(description));
        } else {
            write_program(description, elf_path, out_dir);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tivra-program-tool: %s\n", error.what());
        return 1;
    }
    return 0;
}
