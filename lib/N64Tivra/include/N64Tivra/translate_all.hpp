// Translation of every function of a body of code to C text, with the functions that calls
// into the middle of a function need.
#pragma once

#include <N64Tivra/symbol_context.hpp>

#include <string>
#include <vector>

namespace N64Tivra {

// Translates every function that has code. A call that lands inside a function makes a
// function of its own, from there to the end of the function that holds it, under the name
// the translator gives such calls ("static_<section>_<address>"); it is appended to the
// context and translated in turn. Returns the C text of each function by index, empty for
// functions without code. Throws std::runtime_error naming a function that cannot be
// translated or a call that lands where no code lies.
std::vector<std::string> translate_all_functions(SymbolContext& context);

} // namespace N64Tivra
