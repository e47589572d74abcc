// What the tool writes for a built program: the C text of its functions (with the
// functions that calls into the middle of a function need), the section, function and
// relocation tables in the runtime's form, the header that names them, and the images.
#pragma once

#include "program_builder.hpp"
#include "program_description.hpp"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace programtool {

// Translates every function. A call that lands inside a function makes a function of its
// own from there to the end of the one that holds it, translated in turn. Returns the C
// text of each function by index (empty for natives); throws std::runtime_error when a
// function cannot be translated.
std::vector<std::string> translate_program(BuiltProgram& program);

void write_functions_c(std::ostream& out, const BuiltProgram& program, const std::vector<std::string>& texts);

struct WrittenImage {
    std::string name;
    std::filesystem::path path;
    uint64_t digest = 0;
};

void write_tables_cpp(std::ostream& out, const BuiltProgram& program, const ProgramDescription& description,
                      const std::vector<WrittenImage>& images);
// The entry routine and the entry-address getter under the description's alias names.
void write_entry_c(std::ostream& out, const BuiltProgram& program, const ProgramDescription& description);
void write_program_header(std::ostream& out, const ProgramDescription& description);

// The image with the description's byte overrides applied and the checksum renewed.
std::vector<uint8_t> image_variant(const BuiltProgram& program, const ProgramDescription::Image& image);

} // namespace programtool
