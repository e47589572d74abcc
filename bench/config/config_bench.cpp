/*
 * Times four uses of a Config holding 30 options with dependencies. The first reads one value,
 * from one thread and from four threads on one shared set. The second sets the option others
 * depend on and drains the resulting updates. The last two serialise to JSON, and save then load
 * in a temporary folder.
 */
#include "tivra/config/config.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <tivra/game.hpp>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using tivra::config::Config;
using tivra::config::ConfigValue;
using tivra::config::EnumOptionValues;

// A set shaped like the graphics tab: enums, numbers and booleans, some dependencies.
Config make_graphics_set() {
    Config config("Graphics", "graphics", true);
    const EnumOptionValues choices{{0, "Off", "Off"}, {1, "Auto", "Auto"}, {2, "Manual", "Manual"}};
    for (int i = 0; i < 10; i++) {
        config.add_enum_option("enum_" + std::to_string(i), "", "", choices, 1, false);
        config.add_number_option("number_" + std::to_string(i), "", "", 0, 100, 1, 0, false, 50, false);
        config.add_bool_option("bool_" + std::to_string(i), "", "", true, false);
    }
    // Starting at 1 keeps enum_0 as the only source: it disables number_1 to number_9 at value 0
    // and hides bool_1 to bool_9 at value 2.
    for (int i = 1; i < 10; i++) {
        config.add_option_disable_dependency("number_" + std::to_string(i), "enum_0", {ConfigValue(0u)});
        config.add_option_hide_dependency("bool_" + std::to_string(i), "enum_0", {ConfigValue(2u)});
    }
    return config;
}

Config& shared_set() {
    // A function-local static is built once, so both thread counts read the same set.
    static Config config = make_graphics_set();
    return config;
}

void BM_GetOptionValue(benchmark::State& state) {
    Config& config = shared_set();
    const std::string id = "number_5";
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.get_option_value(id));
    }
}
BENCHMARK(BM_GetOptionValue)->Threads(1)->Threads(4);

void BM_SetSourceWithDependents(benchmark::State& state) {
    Config config = make_graphics_set();
    std::uint32_t value = 0;
    for (auto _ : state) {
        config.set_option_value("enum_0", value);
        // Cycling 0, 1, 2 changes enum_0 on every iteration, flipping which dependents are
        // disabled or hidden.
        value = (value + 1) % 3;
        benchmark::DoNotOptimize(config.take_option_updates());
    }
}
BENCHMARK(BM_SetSourceWithDependents);

void BM_ToJson(benchmark::State& state) {
    Config config = make_graphics_set();
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.to_json());
    }
}
BENCHMARK(BM_ToJson);

// One save (write, flush to disk, backup, replace) and one load of the whole set.
void BM_SaveAndLoad(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tivra-config-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why pattern is a mutable string.
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    tivra::register_config_path(std::filesystem::path(folder));
    Config config = make_graphics_set();
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.save());
        benchmark::DoNotOptimize(config.load({}));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveAndLoad);

} // namespace

BENCHMARK_MAIN();
