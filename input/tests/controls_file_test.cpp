/*
 * Tests reading and writing the controls JSON file, using a fresh temporary folder for each test.
 * The cases cover the exact layout and keys of a saved file and its backup and temporary files.
 * They also cover loading the current layout with partial or wrong entries, and the older
 * keyboard/controller layout. Finally they check fallback to the backup on unreadable text,
 * defaults when the file is missing or malformed, and failed saves. Bindings are read back by
 * profile key and compared with the default mapping tables.
 */
#include "tivrainput/controls_file.h"

#include "tivrainput/default_mappings.h"
#include "tivrainput/profiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

using namespace tivrainput;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// InputField type values that the expected bindings below are built from.
constexpr uint32_t keyboard = 1, digital = 3, analog = 4;

class ControlsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder. TearDown
        // removes the folder with everything the save left in it.
        std::string pattern = (fs::temp_directory_path() / "tivrainput-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder / "controls.json";
    }

    void TearDown() override { fs::remove_all(folder); }

    void write(const fs::path& target, const std::string& text) {
        std::ofstream out(target, std::ios::binary);
        out << text;
    }

    static std::string read(const fs::path& source) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static InputField binding(const std::string& key, GameInput input, int slot = 0) {
        return get_profile_binding(find_profile(key), input, slot);
    }

    // Checks both slots of every input against the device's default list, with an empty field
    // wherever the list has no entry.
    static void expect_defaults(const std::string& key, InputDevice device) {
        for (size_t i = 0; i < num_game_inputs; i++) {
            auto input = static_cast<GameInput>(i);
            const std::vector<InputField>& defaults = get_default_mapping(device, input);
            EXPECT_EQ(binding(key, input, 0), defaults.size() > 0 ? defaults[0] : InputField{}) << key << " " << i;
            EXPECT_EQ(binding(key, input, 1), defaults.size() > 1 ? defaults[1] : InputField{}) << key << " " << i;
        }
    }

    fs::path folder;
    fs::path path;
};

TEST_F(ControlsFile, SavesEveryProfileAndControllerWithExactKeys) {
    register_default_profiles();
    reset_profile_to_defaults(0, InputDevice::Keyboard);
    int32_t pad = add_profile("pad_key", "My Pad", InputDevice::Controller, true);
    set_profile_binding(pad, GameInput::C_LEFT, 1, {analog, -3});
    // The serial ends with a byte that is not valid UTF-8, and the saved file shows it as U+FFFD.
    add_controller(ControllerGuid{controller_guid_hash(1, 2, 3, 4), "SN\xFF", 1, 2, 3, 4}, pad);

    ASSERT_TRUE(save_controls(path));
    EXPECT_FALSE(fs::exists(folder / "controls.json.temp"));
    std::string text = read(path);
    // The text must start with the controllers array at a four-space indent, because the object
    // keys are written in sorted order.
    EXPECT_EQ(text.rfind("{\n    \"controllers\": [\n        {\n            \"guid\": {", 0), 0u) << text.substr(0, 80);

    json document = json::parse(text);
    EXPECT_EQ(document["version"], 3);
    // The three profiles are keyboard_sp, controller_sp and pad_key, in index order.
    ASSERT_EQ(document["profiles"].size(), 3u);
    const json& keyboard_sp = document["profiles"][0];
    EXPECT_EQ(keyboard_sp["key"], "keyboard_sp");
    EXPECT_EQ(keyboard_sp["name"], "Keyboard (SP)");
    EXPECT_EQ(keyboard_sp["device"], "Keyboard");
    EXPECT_EQ(keyboard_sp["custom"], false);
    EXPECT_EQ(keyboard_sp["mappings"].size(), 24u);
    EXPECT_EQ(keyboard_sp["mappings"]["A"], json::parse(R"([{"input_id":44,"input_type":1},{"input_id":0,"input_type":0}])"));
    const json& custom = document["profiles"][2];
    EXPECT_EQ(custom["device"], "Controller");
    EXPECT_EQ(custom["custom"], true);
    EXPECT_EQ(custom["mappings"]["C_LEFT"][1], json::parse(R"({"input_id":-3,"input_type":4})"));
    EXPECT_EQ(document["controllers"], json::parse(R"([{"guid":{"crc16":4,"product":2,"serial":"SN\uFFFD",
        "vendor":1,"version":3},"profile":"pad_key"}])"));

    // A second save gives identical text, and the first file becomes the .bak copy.
    ASSERT_TRUE(save_controls(path));
    EXPECT_EQ(read(path), text);
    EXPECT_EQ(read(folder / "controls.json.bak"), text);
    EXPECT_FALSE(fs::exists(folder / "controls.json.temp"));
}

TEST_F(ControlsFile, LoadsProfilesAndControllers) {
    // The entries cover a redefined keyboard_sp, an unknown device name, and extra, fractional,
    // boolean and non-array bindings. They also cover entries without a name or device, two guids
    // that differ only in serial, an unknown profile and a guid that is not an object.
    write(path, R"({
        "version": 3,
        "profiles": [
            {"key": "keyboard_sp", "name": "Renamed", "device": "Controller", "custom": true,
             "mappings": {"A": [{"input_type": 1, "input_id": 7}]}},
            {"key": "pad", "name": "Pad", "device": "Joystick", "custom": true, "mappings": {
                "B": [{"input_type": 4, "input_id": -3}, {"input_type": 3, "input_id": 2.9},
                      {"input_type": 3, "input_id": 9}],
                "Z": [{"input_type": 3, "input_id": true}],
                "L": "not an array"}},
            {"key": "nameless", "device": "Keyboard"},
            {"key": "deviceless", "name": "No device"},
            {"key": "bare", "name": "Bare", "device": "Keyboard"}
        ],
        "controllers": [
            {"guid": {"serial": "a", "vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": "pad"},
            {"guid": {"serial": "b", "vendor": 1, "product": 2, "version": 3, "crc16": 4}, "profile": "bare"},
            {"guid": {"serial": "c", "vendor": 5, "product": 2, "version": 3, "crc16": 4}, "profile": "unknown"},
            {"guid": "x", "profile": "pad"}
        ]
    })");
    ASSERT_TRUE(load_controls(path));

    // An existing profile keeps its name, device and custom flag and takes only its bindings from
    // the file. Slot 1 is empty because the entry lists a single field.
    EXPECT_EQ(get_profile_name(0), "Keyboard (SP)");
    EXPECT_EQ(get_profile_device(0), InputDevice::Keyboard);
    EXPECT_FALSE(is_profile_custom(0));
    EXPECT_EQ(binding("keyboard_sp", GameInput::A), (InputField{keyboard, 7}));
    EXPECT_EQ(binding("keyboard_sp", GameInput::A, 1), InputField{});
    // The entry's device picks the defaults of the inputs it leaves out.
    EXPECT_EQ(binding("keyboard_sp", GameInput::START), (InputField{digital, 6}));
    expect_defaults("controller_sp", InputDevice::Controller);

    int32_t pad = find_profile("pad");
    // The unknown device name Joystick still yields a Controller profile.
    EXPECT_EQ(get_profile_device(pad), InputDevice::Controller);
    EXPECT_EQ(get_custom_profiles(InputDevice::Controller), std::vector<int32_t>{pad});
    // Only the first two fields of B are kept; the fractional 2.9 reads as 2, and Z's true reads
    // as 1.
    EXPECT_EQ(binding("pad", GameInput::B, 0), (InputField{analog, -3}));
    EXPECT_EQ(binding("pad", GameInput::B, 1), (InputField{digital, 2}));
    EXPECT_EQ(binding("pad", GameInput::Z, 0), (InputField{digital, 1}));
    EXPECT_EQ(binding("pad", GameInput::L, 0), (InputField{digital, 9}));
    // Profiles without a name or without a device are skipped.
    EXPECT_EQ(find_profile("nameless"), -1);
    EXPECT_EQ(find_profile("deviceless"), -1);
    expect_defaults("bare", InputDevice::Keyboard);

    // Guid b hashes the same as guid a, so it moves a's entry to profile bare. The unknown profile
    // and the non-object guid add nothing, which leaves one controller with a's serial.
    ASSERT_EQ(get_controller_count(), 1);
    ControllerGuid guid = get_controller_guid(0);
    EXPECT_EQ(guid.serial, "a");
    EXPECT_EQ(guid.hash, controller_guid_hash(1, 2, 3, 4));
    EXPECT_EQ(get_controller_entry_profile(0), find_profile("bare"));
}

TEST_F(ControlsFile, LegacyLayout) {
    // A file without a version key is read in the older layout, with the keyboard object filling
    // keyboard_sp; B is not listed, so it keeps its default.
    write(path, R"({"keyboard": {"A": [{"input_type": 1, "input_id": 4}]}, "controller": 5})");
    EXPECT_TRUE(load_controls(path));
    EXPECT_EQ(binding("keyboard_sp", GameInput::A), (InputField{keyboard, 4}));
    EXPECT_EQ(binding("keyboard_sp", GameInput::B), (InputField{keyboard, 225}));
    // A mappings value that is not an object gives every input its defaults.
    expect_defaults("controller_sp", InputDevice::Controller);
}

TEST_F(ControlsFile, AnyVersionValueSelectsTheCurrentLayout) {
    // A string version still selects the current layout, so the old-style keyboard object is
    // ignored.
    write(path, R"({"version": "old", "keyboard": {"A": [{"input_type": 1, "input_id": 4}]},
                    "profiles": [], "controllers": []})");
    EXPECT_TRUE(load_controls(path));
    expect_defaults("keyboard_sp", InputDevice::Keyboard);
}

TEST_F(ControlsFile, TrailingTextIsIgnoredAndGarbageFallsBackToTheBackup) {
    // Text after the JSON value is ignored. Text that does not parse at all sends the load to the
    // .bak file, which succeeds here.
    write(path, R"({"keyboard": {"A": [{"input_type": 1, "input_id": 5}]}} trailing words)");
    EXPECT_TRUE(load_controls(path));
    EXPECT_EQ(binding("keyboard_sp", GameInput::A), (InputField{keyboard, 5}));

    write(path, "not json at all");
    write(folder / "controls.json.bak", R"({"keyboard": {"A": [{"input_type": 1, "input_id": 6}]}})");
    EXPECT_TRUE(load_controls(path));
    EXPECT_EQ(binding("keyboard_sp", GameInput::A), (InputField{keyboard, 6}));
}

TEST_F(ControlsFile, MissingFileLoadsDefaults) {
    testing::internal::CaptureStderr();
    // A missing file returns false, reports on stderr and leaves both single-player profiles at
    // their defaults.
    EXPECT_FALSE(load_controls(path));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("using the default controls"), std::string::npos);
    expect_defaults("keyboard_sp", InputDevice::Keyboard);
    expect_defaults("controller_sp", InputDevice::Controller);
}

TEST_F(ControlsFile, MalformedFilesNeverThrowAndNeverLoseTheDefaults) {
    // The documents have wrong types, missing fields, a number too large for a double and a
    // top-level array. Each must load without throwing, keep the default bindings and add no
    // controller.
    const char* documents[] = {
        R"({"version": 3})",
        R"({"version": 3, "profiles": "none", "controllers": []})",
        R"({"version": 3, "profiles": [5, null, {"key": 1, "name": [], "device": "Keyboard"}]})",
        R"({"version": 3, "profiles": [{"key": "keyboard_sp", "name": "K", "device": "Keyboard",
            "mappings": {"A": [{"input_type": "1", "input_id": 4}], "B": [{"input_type": 1}],
                         "Z": [7], "L": [{"input_type": -1, "input_id": 1}],
                         "R": [{"input_type": 1, "input_id": 1e12}]}}],
            "controllers": [{"guid": {"serial": "s", "product": 1}, "profile": "keyboard_sp"},
                            {"guid": {"serial": 5, "vendor": 1, "product": 1, "version": 1, "crc16": 1},
                             "profile": "keyboard_sp"}]})",
        R"({"version": 3, "profiles": [], "controllers": [{"guid": {"vendor": 1e400}}]})",
        R"([1, 2, 3])",
    };
    for (const char* document : documents) {
        write(path, document);
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(load_controls(path)) << document;
        testing::internal::GetCapturedStderr();
        expect_defaults("keyboard_sp", InputDevice::Keyboard);
        expect_defaults("controller_sp", InputDevice::Controller);
        EXPECT_EQ(get_controller_count(), 0) << document;
    }

    // The next save keeps the single-player profiles bound.
    ASSERT_TRUE(save_controls(path));
    json saved = json::parse(read(path));
    // After the failed loads, the saved bindings still hold the defaults, such as A's first
    // keyboard field and the controller profile's digital type.
    EXPECT_EQ(saved["profiles"][0]["mappings"]["A"][0]["input_id"], 44);
    EXPECT_EQ(saved["profiles"][1]["mappings"]["A"][0]["input_type"], digital);
}

using HostileControlsFile = ControlsFile;

TEST_F(HostileControlsFile, DeepNestingFallsBackToTheBackup) {
    // A main file with 100000 nested brackets is rejected, and the load falls back to the .bak
    // file.
    write(path, R"({"keyboard": {"A": )" + std::string(100000, '[') + std::string(100000, ']') + "}}");
    write(folder / "controls.json.bak", R"({"keyboard": {"A": [{"input_type": 1, "input_id": 7}]}})");
    EXPECT_TRUE(load_controls(path));
    EXPECT_EQ(binding("keyboard_sp", GameInput::A), (InputField{keyboard, 7}));
}

TEST_F(ControlsFile, ControllerSavedOnOneRunIsFoundOnTheNext) {
    // The saved guid has no hash field; parsing it back recomputes the same hash from the four
    // numbers.
    ControllerGuid guid{controller_guid_hash(0x45E, 0x28E, 0x110, 0xBEEF), "", 0x45E, 0x28E, 0x110, 0xBEEF};
    register_default_profiles();
    add_controller(guid, 1);
    ASSERT_TRUE(save_controls(path));
    json document = json::parse(read(path));
    EXPECT_FALSE(document["controllers"][0]["guid"].contains("hash"));
    EXPECT_EQ(document["controllers"][0]["guid"].get<ControllerGuid>().hash, guid.hash);
}

TEST_F(ControlsFile, FailedSavesKeepThePreviousFile) {
    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(save_controls(folder / "missing" / "controls.json"));

    write(path, "previous");
    // A directory at the .bak path makes the backup copy fail, so the save reports false and the
    // previous file is left unchanged.
    fs::create_directory(folder / "controls.json.bak");
    register_default_profiles();
    EXPECT_FALSE(save_controls(path));
    EXPECT_EQ(read(path), "previous");
    EXPECT_FALSE(fs::exists(folder / "controls.json.temp")) << "the unfinished copy is cleared";
}

} // namespace
