/*
 * Tests ModManifest::parse on JSON manifests: reading fields and defaults, the error code and
 * parameter for each kind of bad input, the dependency string grammar and mod id rules, and config
 * schema options. Those options are filled into a Config when one is passed. Helpers build a valid
 * minimal manifest, wrap text as a byte span for parse, and place an options list under
 * config_schema. Each test edits a copy of the minimal manifest, so only one thing is wrong at a
 * time.
 */
#include "tivra/mods/mod_manifest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tivra::mods;
using tivra::Version;
using tivra::config::Config;
using tivra::config::ConfigValue;
namespace config = tivra::config;
using json = nlohmann::json;

namespace {

// Holds every field that the failure cases below show to be required; everything else falls back
// to its default.
json minimal_manifest() {
    return {
        {"game_id", "tk"},
        {"id", "my_mod"},
        {"display_name", "My Mod"},
        {"version", "1.2.3"},
        {"authors", {"A", "B"}},
        {"minimum_tivra_version", "1.0.0"},
    };
}

// Parses from a byte view over the string into a fresh manifest each time. With a null config,
// option dependencies are not checked, as the last test shows.
ModOpenError parse(const std::string& text, std::string& param, Config* config = nullptr) {
    ModManifest manifest;
    return manifest.parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, param, config);
}

// Serialises the JSON first, so every test goes through the same text parser.
ModOpenError parse(const json& document, std::string& param, Config* config = nullptr) {
    return parse(document.dump(), param, config);
}

// Options go under config_schema.options, the shape parse reads.
json with_options(json options) {
    json manifest = minimal_manifest();
    manifest["config_schema"] = {{"options", std::move(options)}};
    return manifest;
}

} // namespace

// Two required and two optional dependencies give four entries, required ones first in declared
// order. A dependency without a version gets 0.0.0, and the single game_id string becomes a
// one-element list. native_libraries comes from a JSON object whose keys nlohmann keeps sorted, so
// alpha is entry 0.
TEST(ModManifest, ReadsFieldsAndDefaults) {
    json document = minimal_manifest();
    document["dependencies"] = {"dep_a:1.0.0", "dep_b"};
    document["optional_dependencies"] = {"opt_c:2.0.0-beta", "dep_a:3.0.0"};
    document["native_libraries"] = {{"zlib", {"z1"}}, {"alpha", json::array()}};
    const std::string text = document.dump();
    ModManifest manifest;
    std::string param;
    ASSERT_EQ(manifest.parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, param, nullptr),
              ModOpenError::Good);
    EXPECT_EQ(manifest.mod_game_ids, std::vector<std::string>{"tk"});
    EXPECT_EQ(manifest.id, "my_mod");
    EXPECT_EQ(manifest.description, "");
    EXPECT_EQ(manifest.version, (Version{1, 2, 3, ""}));
    EXPECT_EQ(manifest.minimum_version, (Version{1, 0, 0, ""}));
    EXPECT_TRUE(manifest.enabled_by_default);
    EXPECT_FALSE(manifest.custom_gamemode);
    ASSERT_EQ(manifest.dependencies.size(), 4u);
    EXPECT_EQ(manifest.dependencies[1].mod_id, "dep_b");
    EXPECT_EQ(manifest.dependencies[1].version, (Version{0, 0, 0, ""}));
    EXPECT_FALSE(manifest.dependencies[1].optional);
    EXPECT_EQ(manifest.dependencies[2].mod_id, "opt_c");
    EXPECT_TRUE(manifest.dependencies[2].optional);
    EXPECT_EQ(manifest.dependencies_by_id.at("dep_a"), 0u); // the first declaration keeps the entry
    ASSERT_EQ(manifest.native_libraries.size(), 2u);
    EXPECT_EQ(manifest.native_libraries[0].name, "alpha");
    EXPECT_EQ(manifest.native_libraries[1].exports, std::vector<std::string>{"z1"});
}

// Missing or mistyped fields report the field name as the parameter; bad values such as a version
// or a dependency string report the offending text itself.
TEST(ModManifest, EveryFailureCarriesItsParameter) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        ModOpenError error;
        std::string param;
    };
    const std::vector<Case> cases = {
        {"missing game id", [](json& m) { m.erase("game_id"); }, ModOpenError::MissingManifestField, "game_id"},
        {"id of wrong type", [](json& m) { m["id"] = 5; }, ModOpenError::IncorrectManifestFieldType, "id"},
        {"description of wrong type", [](json& m) { m["description"] = true; },
         ModOpenError::IncorrectManifestFieldType, "description"},
        {"two-number version", [](json& m) { m["version"] = "1.2"; }, ModOpenError::InvalidVersionString, "1.2"},
        {"authors holding a number", [](json& m) { m["authors"] = {"a", 1}; },
         ModOpenError::IncorrectManifestFieldType, "authors"},
        {"missing minimum version", [](json& m) { m.erase("minimum_tivra_version"); },
         ModOpenError::MissingManifestField, "minimum_tivra_version"},
        {"bad minimum version", [](json& m) { m["minimum_tivra_version"] = "x"; },
         ModOpenError::InvalidMinimumTivraVersionString, "x"},
        {"flag of wrong type", [](json& m) { m["custom_gamemode"] = "yes"; },
         ModOpenError::IncorrectManifestFieldType, "custom_gamemode"},
        {"dependency starting with a digit", [](json& m) { m["dependencies"] = {"9lives"}; },
         ModOpenError::InvalidDependencyString, "9lives"},
        {"dependency with a bad version", [](json& m) { m["optional_dependencies"] = {"a:1.x.0"}; },
         ModOpenError::InvalidDependencyString, "a:1.x.0"},
        {"dependency with two colons", [](json& m) { m["dependencies"] = {"a:1.0.0:2"}; },
         ModOpenError::InvalidDependencyString, "a:1.0.0:2"},
        {"empty dependency", [](json& m) { m["dependencies"] = {""}; }, ModOpenError::InvalidDependencyString, ""},
        {"native library not an array", [](json& m) { m["native_libraries"] = {{"lib", "f"}}; },
         ModOpenError::IncorrectManifestFieldType, "native_libraries"},
        {"schema not an object", [](json& m) { m["config_schema"] = json::array(); },
         ModOpenError::IncorrectManifestFieldType, "config_schema"},
        {"schema without options", [](json& m) { m["config_schema"] = json::object(); },
         ModOpenError::MissingConfigSchemaField, "options"},
    };
    for (const Case& c : cases) {
        json document = minimal_manifest();
        c.edit(document);
        std::string param;
        EXPECT_EQ(parse(document, param), c.error) << c.name;
        EXPECT_EQ(param, c.param) << c.name;
    }
    std::string param;
    // Empty text and JSON containing a comment both fail to parse, so comments are not accepted.
    EXPECT_EQ(parse(std::string(), param), ModOpenError::FailedToParseManifest);
    EXPECT_EQ(parse(std::string("{\"id\": 1 /* comment */}"), param), ModOpenError::FailedToParseManifest);
    // Valid JSON that is not an object is a schema error with an empty parameter.
    EXPECT_EQ(parse(std::string("[1, 2]"), param), ModOpenError::InvalidManifestSchema);
    EXPECT_EQ(param, "");
}

// Dependency ids accept * and . even though neither is a valid mod id below. A version after the
// colon needs three numbers and may carry a suffix. Hyphens, spaces, non-ASCII letters, a doubled
// *, and an empty or two-part version are all rejected.
TEST(ModManifest, DependencyGrammar) {
    EXPECT_EQ(parse_dependency("*")->mod_id, "*");
    EXPECT_EQ(parse_dependency(".:1.0.0")->version, (Version{1, 0, 0, ""}));
    EXPECT_EQ(parse_dependency("_a9:2.3.4-rc1")->version, (Version{2, 3, 4, "-rc1"}));
    for (const char* bad : {"", ":1.0.0", "a b", "a-b", "é", "a:", "**", "a:1.0"}) {
        EXPECT_FALSE(parse_dependency(bad)) << bad;
    }
    // Mod ids allow letters, digits and underscores, but may not be empty, start with a digit,
    // contain path separators or be . or ..
    EXPECT_TRUE(is_valid_mod_id("Mod_1"));
    for (const char* bad : {"", "*", ".", "..", "1mod", "a/b", "a\\b", "mod name"}) {
        EXPECT_FALSE(is_valid_mod_id(bad)) << bad;
    }
}

// Enum defaults match case-insensitively, so hIGH selects High at index 2; each choice's key and
// name are its string and its value is its position. Number precision is truncated, so 2.9 becomes
// 2, and a Bool with no default is false.
TEST(ModManifest, ConfigOptionsOfEachType) {
    json options = {
        {{"id", "mode"}, {"name", "Mode"}, {"type", "Enum"}, {"options", {"Off", "Low", "High"}}, {"default", "hIGH"}},
        {{"id", "speed"}, {"name", "Speed"}, {"type", "Number"}, {"min", -1}, {"max", 10.5}, {"step", 0.5},
         {"precision", 2.9}, {"percent", true}, {"default", 3}},
        {{"id", "name"}, {"name", "Name"}, {"description", "Who"}, {"type", "String"}, {"default", "link"}},
        {{"id", "on"}, {"name", "On"}, {"type", "Bool"}},
        {{"id", "big"}, {"name", "Big"}, {"type", "Number"}, {"precision", 1e300}},
    };
    Config config = Config::Config_mod();
    std::string param;
    ASSERT_EQ(parse(with_options(options), param, &config), ModOpenError::Good) << param;
    const std::vector<config::ConfigOption>& parsed = config.get_config_schema().options;
    ASSERT_EQ(parsed.size(), 5u);
    const config::EnumOptionValues& choices = std::get<config::EnumOptionData>(parsed[0].details).options;
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[1].value, 1u);
    EXPECT_EQ(choices[1].key, "Low");
    EXPECT_EQ(choices[1].name, "Low");
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue(uint32_t{2}));
    EXPECT_EQ(parsed[1].type, config::ConfigOptionType::Number);
    const auto& speed = std::get<config::NumberOptionData>(parsed[1].details);
    // min was given as the integer -1 and reads back as a double.
    EXPECT_EQ(speed.min, -1.0);
    EXPECT_EQ(speed.max, 10.5);
    EXPECT_EQ(speed.step, 0.5);
    EXPECT_EQ(speed.precision, 2);
    EXPECT_TRUE(speed.percent);
    EXPECT_EQ(config.get_option_value("speed"), ConfigValue(3.0));
    EXPECT_EQ(parsed[2].description, "Who");
    EXPECT_FALSE(parsed[2].hidden);
    EXPECT_EQ(config.get_option_value("name"), ConfigValue(std::string("link")));
    EXPECT_EQ(config.get_option_value("on"), ConfigValue(false));
    EXPECT_EQ(std::get<config::NumberOptionData>(parsed[4].details).precision, INT32_MIN);
}

// The base option is an Enum with no choices, and each case adds or removes one key. A non-object
// option is reported as a missing id, and type names are case-sensitive. Enum choices may not
// repeat when case is ignored. A default that names no choice is an invalid default, while a
// default of the wrong JSON type is a type error, as are a non-boolean percent and a non-number
// step.
TEST(ModManifest, ConfigOptionFailures) {
    struct Case {
        json option;
        ModOpenError error;
        std::string param;
    };
    const json base = {{"id", "o"}, {"name", "O"}, {"type", "Enum"}};
    auto with = [&](const std::string& key, json value) {
        json option = base;
        option[key] = std::move(value);
        return option;
    };
    auto without = [&](const std::string& key) {
        json option = base;
        option.erase(key);
        return option;
    };
    const std::vector<Case> cases = {
        {json("not an object"), ModOpenError::MissingConfigSchemaField, "id"},
        {without("id"), ModOpenError::MissingConfigSchemaField, "id"},
        {without("name"), ModOpenError::MissingConfigSchemaField, "name"},
        {without("type"), ModOpenError::MissingConfigSchemaField, "type"},
        {with("id", 3), ModOpenError::IncorrectConfigSchemaType, "id"},
        {with("type", "bool"), ModOpenError::IncorrectConfigSchemaType, "type"},
        {with("options", {"a", "A"}), ModOpenError::DuplicateEnumStrings, "options"},
        {with("options", "a"), ModOpenError::IncorrectConfigSchemaType, "options"},
        {with("default", "none"), ModOpenError::InvalidConfigSchemaDefault, "default"},
        {with("default", 0), ModOpenError::IncorrectConfigSchemaType, "default"},
        {{{"id", "n"}, {"name", "N"}, {"type", "Number"}, {"percent", 1}}, ModOpenError::IncorrectConfigSchemaType,
         "percent"},
        {{{"id", "n"}, {"name", "N"}, {"type", "Number"}, {"step", "1"}}, ModOpenError::IncorrectConfigSchemaType,
         "step"},
        {{{"id", "s"}, {"name", "S"}, {"type", "String"}, {"default", 1}}, ModOpenError::IncorrectConfigSchemaType,
         "default"},
        {{{"id", "b"}, {"name", "B"}, {"type", "Bool"}, {"default", "true"}}, ModOpenError::IncorrectConfigSchemaType,
         "default"},
    };
    for (const Case& c : cases) {
        std::string param;
        EXPECT_EQ(parse(with_options(json::array({c.option})), param), c.error) << c.option.dump();
        EXPECT_EQ(param, c.param) << c.option.dump();
    }
}

// disabled_from maps mode's choices case-insensitively, so C becomes 2, and a Bool source takes a
// single value as matches rather than a list. In the schema, dependents is keyed by the source
// option's index and matches by the dependent's index.
TEST(ModManifest, OptionDependencies) {
    const json flag = {{"id", "flag"}, {"name", "F"}, {"type", "Bool"}};
    const json mode = {{"id", "mode"}, {"name", "M"}, {"type", "Enum"}, {"options", {"a", "b", "c"}}};
    const json text = {{"id", "text"}, {"name", "T"}, {"type", "String"}};
    json dependent = {{"id", "dep"}, {"name", "D"}, {"type", "Bool"}};
    dependent["disabled_from"] = {{"id", "mode"}, {"matches", {"C", "zzz", "a"}}};
    dependent["hidden_from"] = {{"id", "flag"}, {"matches", true}};

    // The dependent option comes first: options may depend on later ones.
    Config config = Config::Config_mod();
    std::string param;
    ASSERT_EQ(parse(with_options({dependent, flag, mode}), param, &config), ModOpenError::Good);
    const config::ConfigSchema& schema = config.get_config_schema();
    // Option 0 is disabled by option 2 (mode) and hidden by option 1 (flag).
    EXPECT_EQ(schema.disable_dependencies.dependents.at(2), std::unordered_set<size_t>{0});
    EXPECT_EQ(schema.disable_dependencies.matches.at(0), std::vector<ConfigValue>{uint32_t{2}}); // stops at "zzz"
    EXPECT_EQ(schema.hide_dependencies.dependents.at(1), std::unordered_set<size_t>{0});
    EXPECT_EQ(schema.hide_dependencies.matches.at(0), std::vector<ConfigValue>{true});

    struct Case {
        const char* key;
        json value;
        ModOpenError error;
    };
    // Rejected: a String option as source, an unknown id, a missing matches, a bare id instead of
    // an object, a list whose only entry is an unknown choice, and a list for a Bool source. In
    // every case the parameter names the offending key.
    const std::vector<Case> failures = {
        {"disabled_from", {{"id", "text"}, {"matches", {"x"}}}, ModOpenError::InvalidDisableOptionDependency},
        {"disabled_from", {{"id", "nothing"}, {"matches", true}}, ModOpenError::InvalidDisableOptionDependency},
        {"disabled_from", {{"id", "flag"}}, ModOpenError::InvalidDisableOptionDependency},
        {"disabled_from", "flag", ModOpenError::InvalidDisableOptionDependency},
        {"hidden_from", {{"id", "mode"}, {"matches", {"zzz"}}}, ModOpenError::InvalidHiddenOptionDependency},
        {"hidden_from", {{"id", "flag"}, {"matches", {true}}}, ModOpenError::InvalidHiddenOptionDependency},
    };
    for (const Case& c : failures) {
        json bad = {{"id", "dep"}, {"name", "D"}, {"type", "Bool"}, {c.key, c.value}};
        Config other = Config::Config_mod();
        EXPECT_EQ(parse(with_options({flag, mode, text, bad}), param, &other), c.error) << c.value.dump();
        EXPECT_EQ(param, c.key);
        // Without a configuration the dependencies are not looked at.
        EXPECT_EQ(parse(with_options({flag, mode, text, bad}), param, nullptr), ModOpenError::Good);
    }
}
