// Loads arbitrary bytes as an option file and as a mod's option file, then writes the
// loaded values out again as text.
#include "tivra/config/config.hpp"
#include "tivra/config/json_file.hpp"

#include <tivra/config_path.hpp>
#include <tivra_test/fuzz_folder.hpp>
#include <nlohmann/json.hpp>

namespace {

using namespace tivra::config;

const EnumOptionValues quality_choices{{0, "Low", "Low"}, {1, "High", "High"}};

void add_options(Config& config) {
    config.add_enum_option("quality", "Quality", "", quality_choices, 1, false);
    config.add_number_option("gamma", "Gamma", "", 0.5, 3.0, 0.01, 2, false, 1.5, false);
    config.add_percent_option("volume", "Volume", "", 100.0, false);
    config.add_string_option("label", "Label", "", "text", false);
    config.add_bool_option("vsync", "V-Sync", "", true, false);
    config.add_option_disable_dependency("gamma", "quality", {ConfigValue(0u)});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Backups that always parse: a file that does not falls back to them instead of writing
    // the defaults out on every run.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path& root = tivra_test::fuzz_folder();
        std::filesystem::create_directories(root / "mod_config");
        tivra::register_config_path(std::filesystem::path(root));
        const uint8_t empty_object[] = {'{', '}'};
        tivra_test::write_fuzz_input(root / "graphics.json.bak", empty_object, sizeof(empty_object));
        return root;
    }();
    tivra_test::write_fuzz_input(folder / "graphics.json", data, size);
    tivra_test::write_fuzz_input(folder / "mod_config" / "fuzz_mod.json", data, size);

    Config settings("Graphics", "graphics", true);
    add_options(settings);
    settings.load({});
    (void)dump_json(settings.to_json());

    Config mod = Config::Config_mod();
    mod.set_id("fuzz_mod");
    add_options(mod);
    mod.load([](nlohmann::json& document) { return document.is_object() && document.contains("storage"); });
    (void)dump_json(mod.to_json());
    return 0;
}
