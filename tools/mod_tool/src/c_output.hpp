// The C file of a mod's translated functions, for building translated code into a
// program ahead of time.
#pragma once

#include <N64Tivra/symbol_context.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace modtool {

struct COutputOptions {
    std::string include;       // header that provides the translated-code environment
    std::string prefix;        // prepended to every function name
};

// Writes forward declarations, every function's C text, the link addresses of the
// sections (for the relocation macros) and a table of {vram, function}. The names are
// the functions' names in `names`, by function index; the context's code image must hold
// the mod's binary. Throws std::runtime_error when a
// function cannot be translated.
void write_c_output(std::ostream& out, const N64Tivra::SymbolContext& context, const std::vector<std::string>& names,
                    const COutputOptions& options);

} // namespace modtool
