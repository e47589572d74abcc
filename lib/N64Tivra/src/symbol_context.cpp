/*
 * Records mod symbols into a SymbolContext, giving each name an index equal to its position in its
 * vector. Dependencies, and per dependency their event names, are deduplicated by name, while
 * imports, callbacks and events are always appended. add_dependency must create a dependency
 * before add_import or add_dependency_event use its index, since it also creates that dependency's
 * two per-name maps.
 */
#include <N64Tivra/symbol_context.hpp>

namespace N64Tivra {

size_t SymbolContext::add_dependency(const std::string& name) {
    // A repeated name returns the first index and grows nothing, so the three per-dependency
    // vectors stay equal in length.
    auto [it, inserted] = dependencies_by_name.try_emplace(name, dependencies.size());
    if (inserted) {
        dependencies.push_back(name);
        dependency_events_by_name.emplace_back();
        dependency_imports_by_name.emplace_back();
    }
    return it->second;
}

void SymbolContext::add_import(const std::string& name, size_t dependency_index) {
    dependency_imports_by_name[dependency_index][name] = import_symbols.size();
    import_symbols.push_back(ImportInfo{.name = name, .dependency_index = dependency_index});
}

bool SymbolContext::add_dependency_event(const std::string& name, size_t dependency_index, size_t& index_out) {
    if (dependency_index >= dependencies.size()) {
        return false;
    }
    auto [it, inserted] = dependency_events_by_name[dependency_index].try_emplace(name, dependency_events.size());
    if (inserted) {
        dependency_events.push_back(DependencyEventInfo{.dependency_index = dependency_index, .event_name = name});
    }
    index_out = it->second;
    return true;
}

bool SymbolContext::add_callback(size_t dependency_event_index, size_t function_index) {
    callbacks.push_back(CallbackInfo{.function_index = function_index, .dependency_event_index = dependency_event_index});
    return true;
}

void SymbolContext::add_event(const std::string& name) {
    symbols_by_name[name] = SymbolRef{.section_index = section_event, .symbol_index = event_symbols.size()};
    event_symbols.push_back(EventInfo{.name = name});
}

} // namespace N64Tivra
