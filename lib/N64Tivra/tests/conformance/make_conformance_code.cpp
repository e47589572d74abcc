// Build step of the conformance tests: the C text of every case, as the C generator
// writes it, and a table of the functions in case order (the helper first).
#include "conformance_cases.hpp"

#include <N64Tivra/translate.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_conformance_code C_TEXT\n", stderr);
        return 2;
    }
    const N64Tivra::SymbolContext context = conformance::make_context(conformance::cases());
    std::ostringstream text;
    text << "#include \"translated_env.h\"\n\n";
    for (size_t i = 0; i < context.functions.size(); i++) {
        if (!N64Tivra::translate_function(context, i, text, nullptr, false)) {
            std::fprintf(stderr, "make_conformance_code: %s does not translate\n", context.functions[i].name.c_str());
            return 1;
        }
        text << "\n";
    }
    text << "tivra_func_t* const conformance_functions[] = {\n";
    for (const N64Tivra::FunctionInfo& func : context.functions) {
        text << "    " << func.name << ",\n";
    }
    text << "};\n";
    std::ofstream out(argv[1], std::ios::trunc);
    out << text.str();
    return out.flush() ? 0 : 1;
}
