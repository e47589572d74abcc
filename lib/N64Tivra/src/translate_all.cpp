/*
 * Translates every function of the context to text and, along the way, creates functions for
 * static call targets that lie inside existing function bodies. Each translation reports such
 * targets per section. A target not seen before, with no function at its address, becomes a new
 * function appended to context.functions. The loop re-reads the function count, so appended
 * functions are translated later in the same pass, and the returned texts line up index for index
 * with context.functions.
 */
#include <N64Tivra/translate_all.hpp>

#include <N64Tivra/translate.hpp>

#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace N64Tivra {

namespace {

// The function of `section` whose words hold `address` past their start, if any.
const FunctionInfo* function_holding(const SymbolContext& context, uint16_t section, uint32_t address) {
    // When several functions of the section hold the address, the one starting latest wins. For
    // example, 0x80001080 inside both a function at 0x80001000 and a static at 0x80001040 gives
    // the static. A function's own start address does not count as held.
    const FunctionInfo* best = nullptr;
    for (size_t index : context.section_functions[section]) {
        const FunctionInfo& func = context.functions[index];
        if (address > func.vram && address < func.vram + 4 * func.words.size() &&
            (best == nullptr || func.vram > best->vram)) {
            best = &func;
        }
    }
    return best;
}

void add_static_function(SymbolContext& context, uint16_t section, uint32_t address) {
    const FunctionInfo* holder = function_holding(context, section, address);
    if (holder == nullptr || address % 4 != 0) {
        throw std::runtime_error(fmt::format("a call targets 0x{:08X}, where no code lies", address));
    }
    FunctionInfo func;
    func.vram = address;
    // The new function copies the holder's words from the target to the holder's end. A holder at
    // VRAM 0x80001000 and ROM 0x1000 with target 0x80001010 gives ROM 0x1010 and skips 4 words.
    func.rom = holder->rom + (address - holder->vram);
    func.section_index = section;
    func.name = fmt::format("static_{}_{:08X}", section, address);
    const size_t skip = (address - holder->vram) / 4;
    func.words.assign(holder->words.begin() + static_cast<std::ptrdiff_t>(skip), holder->words.end());
    // The index is taken before the push so the maps point at the new element. holder is not read
    // after push_back, which may reallocate functions.
    const size_t index = context.functions.size();
    context.section_functions[section].push_back(index);
    context.functions_by_vram[address].push_back(index);
    context.functions_by_name[func.name] = index;
    context.functions.push_back(std::move(func));
}

} // namespace

std::vector<std::string> translate_all_functions(SymbolContext& context) {
    std::vector<std::string> texts;
    std::set<std::pair<uint16_t, uint32_t>> made;
    for (size_t next = 0; next < context.functions.size(); next++) {
        // Grows texts as statics append functions. Functions with no words keep an empty text.
        texts.resize(context.functions.size());
        if (context.functions[next].words.empty()) {
            continue;
        }
        StaticFunctionLists statics(context.sections.size());
        std::ostringstream text;
        bool ok = false;
        try {
            ok = translate_function(context, next, text, &statics, false);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(fmt::format("{}: {}", context.functions[next].name, error.what()));
        }
        if (!ok) {
            throw std::runtime_error(fmt::format("could not translate {} (0x{:08X})", context.functions[next].name,
                                                 context.functions[next].vram));
        }
        texts[next] = text.str();
        for (uint16_t section = 0; section < statics.size(); section++) {
            for (uint32_t address : statics[section]) {
                // made stops a target from being created twice when several functions call it.
                if (made.insert({section, address}).second && !context.functions_by_vram.contains(address)) {
                    add_static_function(context, section, address);
                }
            }
        }
    }
    texts.resize(context.functions.size());
    return texts;
}

} // namespace N64Tivra
