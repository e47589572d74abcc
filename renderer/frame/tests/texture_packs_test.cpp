/*
 * Tests how enabled mods become texture-pack layers. Enabling, disabling and the secondary enable
 * or disable calls queue actions that a TexturePackSet applies in apply_queued_actions, which
 * reports whether it applied anything. layer_order then lists the enabled packs whose secondary
 * state is on, in byte order of their ids, and layer_directories gives their folders in the same
 * order. A mod carrying the special enable option, which is_texture_pack_enable_option checks for
 * shape, takes its secondary state from that option's default.
 */
#include <gtest/gtest.h>

#include "lumira/frame/texture_packs.h"
#include "pack_mods.h"

namespace tivraui::renderer {
namespace {

using tivra::config::ConfigOption;
using tivra::config::ConfigOptionType;

ConfigOption boolOption(const char *id = texture_pack_enable_option_id) {
    ConfigOption option;
    option.id = id;
    option.type = ConfigOptionType::Bool;
    // details holds a bool for a Bool option; with the special id this shape is accepted.
    option.details = true;
    return option;
}

ConfigOption enumOption(size_t values) {
    ConfigOption option;
    option.id = texture_pack_enable_option_id;
    option.type = ConfigOptionType::Enum;
    tivra::config::EnumOptionData data;
    for (size_t i = 0; i < values; i++) {
        // Each value gets key k<i> and name n<i>; only two values make the accepted Enum shape.
        data.options.push_back({uint32_t(i), "k" + std::to_string(i), "n" + std::to_string(i)});
    }
    option.details = data;
    return option;
}

class TexturePacksTest : public testing::Test {
protected:
    void SetUp() override { set.apply_queued_actions(); } // drop what earlier tests left
    // Enables the pack of a mod without the special option.
    void enable(const std::string &id) {
        // The mod's folder holds only a lumira.json containing {}.
        enable_texture_pack(mods.registry, mods.add(id, {{"lumira.json", {'{', '}'}}}));
    }
    // A mod whose special option has the given shape and default.
    void enableWithOption(const std::string &id, const nlohmann::json &option) {
        nlohmann::json full = option;
        full["id"] = texture_pack_enable_option_id;
        full["name"] = "Pack";
        enable_texture_pack(mods.registry, mods.add(id, {}, nlohmann::json::array({full})));
    }

    Lumira::testing::PackMods mods;
    TexturePackSet set;
};

TEST_F(TexturePacksTest, LayerOrderIsByteOrderOfEnabledPacksNotSwitchedOffByTheirOption) {
    enable("b");
    enable("a");
    // Uppercase B sorts before a in byte order, which gives {B, a}; b is left out by its secondary
    // disable.
    enable("B");
    secondary_disable_texture_pack("b");
    ASSERT_TRUE(set.apply_queued_actions());
    EXPECT_EQ(set.layer_order(), (std::vector<std::string>{"B", "a"}));
    // The texture cache loads the mods' folders in that order.
    const std::vector<Lumira::ReplacementDirectory> directories = set.layer_directories();
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0].directoryPath, mods.registry.get_mod_filename("B"));
    EXPECT_EQ(directories[1].directoryPath, mods.root / "mods" / "a");

    disable_texture_pack("B");
    disable_texture_pack("a");
    ASSERT_TRUE(set.apply_queued_actions());
    EXPECT_TRUE(set.layer_order().empty());

    // Disabling keeps the secondary state: b stays off when enabled again.
    enable_texture_pack(mods.registry, mods.manifest("b"));
    set.apply_queued_actions();
    EXPECT_TRUE(set.layer_order().empty());
    secondary_enable_texture_pack("b");
    set.apply_queued_actions();
    EXPECT_EQ(set.layer_order(), (std::vector<std::string>{"b"}));

    // With nothing queued, apply reports no change; a triggered update counts as a change even
    // though the layer order stays the same.
    EXPECT_FALSE(set.apply_queued_actions());
    trigger_texture_pack_update();
    EXPECT_TRUE(set.apply_queued_actions());
    EXPECT_EQ(set.layer_order(), (std::vector<std::string>{"b"}));
}

TEST_F(TexturePacksTest, TheModsOwnOptionDecidesTheSecondaryState) {
    enableWithOption("on", {{"type", "Bool"}, {"default", true}});
    enableWithOption("off", {{"type", "Bool"}, {"default", false}});
    enableWithOption("second", {{"type", "Enum"}, {"options", {"no", "yes"}}, {"default", "yes"}});
    enableWithOption("first", {{"type", "Enum"}, {"options", {"no", "yes"}}, {"default", "no"}});
    enableWithOption("broken", {{"type", "Enum"}, {"options", {"a", "b", "c"}}, {"default", "a"}});
    set.apply_queued_actions();
    // The defaults false and no, the first of two values, keep off and first out; broken's three
    // values make its option not the special one, so that pack stays on.
    EXPECT_EQ(set.layer_order(), (std::vector<std::string>{"broken", "on", "second"}));
}

TEST(TexturePackOptionTest, ShapesOfTheSpecialOption) {
    std::vector<std::string> reports;
    const ErrorReporter report = [&](const std::string &text) { reports.push_back(text); };
    EXPECT_TRUE(is_texture_pack_enable_option(boolOption(), report));
    EXPECT_FALSE(is_texture_pack_enable_option(boolOption("other"), report));
    EXPECT_TRUE(is_texture_pack_enable_option(enumOption(2), report));
    EXPECT_TRUE(reports.empty());

    // Without a reporter the rejection is silent; with one, each rejected shape under the special
    // id adds one message, while a Bool with another id is rejected with no message.
    EXPECT_FALSE(is_texture_pack_enable_option(enumOption(3)));
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(is_texture_pack_enable_option(enumOption(3), report));
    ConfigOption number = boolOption();
    number.type = ConfigOptionType::Number;
    EXPECT_FALSE(is_texture_pack_enable_option(number, report));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "Mod has the special config option id for enabling an HD texture pack "
                          "(\"_tivra_texture_pack_enabled\"), but the config option doesn't have exactly 2 values.");
    EXPECT_EQ(reports[1], "Mod has the special config option id for enabling an HD texture pack "
                          "(\"_tivra_texture_pack_enabled\"), but the config option is not an enum.");
}

} // namespace
} // namespace tivraui::renderer
