// The JSON description that goes with a mod's ELF: what the code imports, raises,
// listens to, hooks, replaces and exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modtool {

struct ModDescription {
    struct Import {
        std::string name;
        std::string dependency;
    };
    struct DependencyEvent {
        std::string name;
        std::string dependency;
    };
    struct Callback {
        std::string function;
        std::string dependency;
        std::string event;
    };
    // A hook (flag: the return hook) or a replacement (flag: force) of a base-game function.
    struct Patch {
        std::string function;
        uint32_t vrom = 0;
        uint32_t vram = 0;
        bool flag = false;
    };
    struct BaseSection {
        uint32_t vrom = 0;
        uint32_t vram = 0;
        uint32_t size = 0;
    };

    std::vector<std::string> dependencies;
    std::vector<Import> imports;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::string> events;
    std::vector<Callback> callbacks;
    std::vector<Patch> hooks;
    std::vector<Patch> replacements;
    std::vector<std::string> exports;
    std::vector<BaseSection> base_sections;
};

// Parses the description; throws std::runtime_error naming the offending entry.
ModDescription parse_mod_description(const std::string& json_text);

} // namespace modtool
