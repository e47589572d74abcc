/*
 * Covers the registry's enabling rules: dependencies switched on and off automatically, blocked
 * mod versions, what may still change after a game is loaded, and moving a mod within the order.
 * The EnablingTest fixture opens folder mods with given dependency lists and refreshes order
 * positions. Its auto_enabled helper filters ids by the registry's auto-enabled flag, so results
 * compare as plain lists.
 */
#include "registry_fixture.hpp"

using namespace tivra::mods;
using namespace tivra::mods::testing;
using tivra::Version;

namespace {

class EnablingTest : public RegistryTest {
protected:
    // Opens folder mods; deps lists each mod's dependency strings.
    void open_mods(const std::vector<std::pair<std::string, std::vector<std::string>>>& mods,
                   const nlohmann::json& extra = nlohmann::json::object()) {
        for (const auto& [id, deps] : mods) {
            // Each mod starts from the shared extra fields, then gets its own dependency list,
            // which replaces any dependencies key in extra.
            nlohmann::json fields = extra;
            fields["dependencies"] = deps;
            write_folder_mod(id, manifest_for(id, fields));
            std::string param;
            ASSERT_EQ(open(mods_folder / id, param), ModOpenError::Good) << param;
        }
        // Order positions are refreshed once per batch, before any enabling or reordering reads
        // them.
        registry->rebuild_order_positions();
    }

    // Ids come back in the order given, not in registry order.
    std::vector<std::string> auto_enabled(std::initializer_list<const char*> ids) {
        std::vector<std::string> result;
        for (const char* id : ids) {
            if (registry->is_mod_auto_enabled(id)) {
                result.push_back(id);
            }
        }
        return result;
    }
};

} // namespace

// Chains are a to b to c, and d to c. Enabling a marks a as enabled and b and c as auto-enabled;
// disabling a releases both. With d also enabled, dropping a releases only b, because d still
// needs c.
TEST_F(EnablingTest, DependenciesAreAutoEnabledAndReleased) {
    open_mods({{"a", {"b"}}, {"b", {"c"}}, {"c", {}}, {"d", {"c"}}, {"e", {"missing"}}});
    registry->enable_mod("a", true, false);
    EXPECT_TRUE(registry->is_mod_enabled("a"));
    EXPECT_EQ(auto_enabled({"a", "b", "c", "d"}), (std::vector<std::string>{"b", "c"}));
    registry->enable_mod("a", false, false);
    EXPECT_TRUE(auto_enabled({"b", "c"}).empty());

    registry->enable_mod("a", true, false);
    registry->enable_mod("d", true, false);
    registry->enable_mod("a", false, false);
    EXPECT_EQ(auto_enabled({"b", "c"}), std::vector<std::string>{"c"});

    registry->enable_mod("e", true, false);
    // A dependency that no opened mod provides is still marked auto-enabled.
    EXPECT_TRUE(registry->is_mod_auto_enabled("missing"));
    registry->enable_mod("unknown", true, true);
    // Enabling an id that was never opened has no effect.
    EXPECT_FALSE(registry->is_mod_enabled("unknown"));
}

// a needs b:1.0.0 and may use c, and b needs d. With b blocked at 1.0.0, enabling a auto-enables
// none of them: optional c is skipped, blocked b is not pulled in, and so neither is b's
// dependency d.
TEST_F(EnablingTest, OptionalAndBlockedDependenciesStayOff) {
    write_folder_mod("a", manifest_for("a", {{"dependencies", {"b:1.0.0"}}, {"optional_dependencies", {"c"}}}));
    write_folder_mod("b", manifest_for("b", {{"dependencies", {"d"}}}));
    write_folder_mod("c", manifest_for("c"));
    write_folder_mod("d", manifest_for("d"));
    for (const char* id : {"a", "b", "c", "d"}) {
        std::string param;
        ASSERT_EQ(open(mods_folder / id, param), ModOpenError::Good);
    }
    registry->register_blocked_mod("b", 2, Version{1, 0, 0, ""});
    registry->enable_mod("a", true, false);
    EXPECT_TRUE(auto_enabled({"b", "c", "d"}).empty());
    registry->enable_mod("b", true, false); // b's own version 1.0.0 is blocked too
    EXPECT_FALSE(registry->is_mod_enabled("b"));
}

// Every check uses version 1.2.3-rc. A block with reason 0 never applies; the reason 1 entry with
// an empty version applies and the reason 3 entry does not. With reason 2 a block covers its
// version and anything below it, so 1.2.3 and 1.3.0 cover 1.2.3-rc while 1.2.2 does not. An
// unlisted id reports reason 0 and an empty version.
TEST_F(EnablingTest, BlockBounds) {
    registry->register_blocked_mod("any", 1, Version{});
    registry->register_blocked_mod("zero", 0, Version{});
    registry->register_blocked_mod("labelled", 3, Version{-1, -1, -1, "-x"});
    registry->register_blocked_mod("upto", 2, Version{1, 2, 3, ""});
    registry->register_blocked_mod("minor", 2, Version{1, 3, 0, ""});
    registry->register_blocked_mod("older", 2, Version{1, 2, 2, ""});
    const Version v{1, 2, 3, "-rc"};
    EXPECT_TRUE(registry->is_mod_blocked("any", v));
    EXPECT_FALSE(registry->is_mod_blocked("zero", v));
    EXPECT_FALSE(registry->is_mod_blocked("labelled", v));
    EXPECT_TRUE(registry->is_mod_blocked("upto", v));
    EXPECT_TRUE(registry->is_mod_blocked("minor", v));
    EXPECT_FALSE(registry->is_mod_blocked("older", v));
    EXPECT_FALSE(registry->is_mod_blocked("unlisted", v));
    EXPECT_EQ(registry->get_mod_block_reason("upto"), 2);
    EXPECT_EQ(registry->get_mod_block_reason("unlisted"), 0);
    EXPECT_EQ(registry->get_mod_block_version("minor"), (Version{1, 3, 0, ""}));
    EXPECT_EQ(registry->get_mod_block_version("unlisted"), Version{});
}

// Registers a content type that allows runtime toggling and records its callbacks. live and helper
// carry its file, fixed carries a patch file instead, and elsewhere belongs to another game.
TEST_F(EnablingTest, AfterTheLoadOnlyToggleableModsOfTheGameChange) {
    std::vector<std::string> calls;
    ContentType live;
    live.content_filename = "live.txt";
    live.allow_runtime_toggle = true;
    live.on_enabled = [&](ModRegistry&, OpenedMod& mod) { calls.push_back("+" + mod.manifest.id); };
    live.on_disabled = [&](ModRegistry&, OpenedMod& mod) { calls.push_back("-" + mod.manifest.id); };
    registry->register_content_type(live);
    registry->register_game("other");
    write_folder_mod("live", manifest_for("live", {{"dependencies", {"helper"}}}), {{"live.txt", ""}});
    write_folder_mod("helper", manifest_for("helper"), {{"live.txt", ""}});
    write_folder_mod("fixed", manifest_for("fixed"), {{"patch.bps", ""}});
    write_folder_mod("elsewhere", manifest_for("elsewhere", {{"game_id", "other"}}));
    for (const char* id : {"live", "helper", "fixed", "elsewhere"}) {
        std::string param;
        ASSERT_EQ(open(mods_folder / id, param), ModOpenError::Good);
    }
    // Marks game 0 as loaded; from here on enabling follows the after-load rules checked below.
    registry->set_loaded_game_index(0);

    // Neither changes: fixed has no runtime-toggleable content and elsewhere is for another game.
    registry->enable_mod("fixed", true, true);
    registry->enable_mod("elsewhere", true, true);
    EXPECT_FALSE(registry->is_mod_enabled("fixed"));
    EXPECT_FALSE(registry->is_mod_enabled("elsewhere"));
    registry->enable_mod("live", true, false);
    registry->enable_mod("live", true, false); // already enabled: no callbacks
    registry->enable_mod("live", false, false);
    // Callbacks run for the mod first, then for its auto-enabled dependency, in the same order on
    // enabling and on disabling.
    EXPECT_EQ(calls, (std::vector<std::string>{"+live", "+helper", "-live", "-helper"}));

    // Only the saves that were asked for and not refused reach "mods.json".
    registry.reset();
    EXPECT_FALSE(std::filesystem::exists(root / "mods.json"));
}

// Each case starts from the order a, x, b, c, where x belongs to game other. The index counts only
// the named game's mods: for tk, moving a to index 1 puts it after b, the next tk mod. An empty
// game counts every mod, and an index past the end puts the mod last.
TEST_F(EnablingTest, SetModIndexMovesWithinTheGamesMods) {
    struct Case {
        std::string game;
        std::string mod;
        uint64_t index;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"tk", "a", 1, {"x", "b", "a", "c"}}, // x is not for tk and is not counted
        {"tk", "a", 2, {"x", "b", "c", "a"}},
        {"tk", "c", 0, {"c", "a", "x", "b"}},
        {"tk", "b", 1, {"a", "x", "b", "c"}},
        {"tk", "a", 99, {"x", "b", "c", "a"}},
        {"", "a", 1, {"x", "a", "b", "c"}},
        {"", "c", 0, {"c", "a", "x", "b"}},
        {"unregistered", "a", 0, {"x", "b", "c", "a"}},
        {"tk", "nobody", 0, {"a", "x", "b", "c"}},
        {"tk", "x", 1, {"a", "x", "b", "c"}}, // a mod of another game moves among tk's mods
        {"tk", "x", 2, {"a", "b", "x", "c"}},
    };
    registry->register_game("other");
    for (const Case& c : cases) {
        // Closing all mods between cases resets the order; x is opened in its own call because it
        // needs a different game_id.
        registry->close_mods();
        open_mods({{"a", {}}});
        open_mods({{"x", {}}}, {{"game_id", "other"}});
        open_mods({{"b", {}}, {"c", {}}});
        registry->set_mod_index(c.game, c.mod, c.index);
        EXPECT_EQ(order_ids(), c.expected) << c.game << " " << c.mod << " " << c.index;
        // The first mod of the new order must report position 0, so positions are refreshed after
        // each move.
        EXPECT_EQ(registry->get_mod_order_index(c.expected[0]), 0);
    }
}
