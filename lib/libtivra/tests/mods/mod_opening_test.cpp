/*
 * Exercises the mod registry from opening through loading: which container extensions register,
 * the error and parameter each failed open reports, how zip and folder mods serve their files
 * while refusing paths that lead outside the mod, defaults for a container with no manifest,
 * per-mod stored options, lookups by id and index, the version check done at load, and the packing
 * of hook keys. Every TEST_F gets a fresh RegistryTest fixture with its own temporary root and a
 * registry for game "tk". Mods are therefore written to disk first and then opened through the
 * fixture's open helper or open_mod_from_path.
 */
#include "registry_fixture.hpp"

#include <sys/stat.h>

using namespace tivra::mods;
using namespace tivra::mods::testing;
using tivra::Version;
namespace fs = std::filesystem;

using OpeningTest = RegistryTest;

// An extension of "nrm" is refused, and so is one containing a dot, even when no content types are
// listed.
TEST_F(OpeningTest, RegistrationOfContainerTypes) {
    EXPECT_FALSE(registry->register_container_type("nrm", {}, true));
    EXPECT_FALSE(registry->register_container_type("a.b", {}, true));
    EXPECT_FALSE(registry->register_container_type("vud", {2}, true)); // two types are registered
    // The first valid registration of "vud" succeeds. The next line then fails because the
    // extension is already taken, whatever its arguments.
    EXPECT_TRUE(registry->register_container_type("vud", {registry->patch_content_type()}, false));
    EXPECT_FALSE(registry->register_container_type("vud", {}, false));
}

// Each case opens one prepared path. Opens that fail must leave the registry with no opened mods
// and must write nothing to the config folder.
TEST_F(OpeningTest, OpeningFailures) {
    write_file(mods_folder / "notes.nrm", "not a zip");
    fs::create_directories(mods_folder / "empty");
    // Archive entry names are matched exactly, so a manifest named MOD.JSON, or one under a
    // subfolder, counts as no manifest at all.
    const fs::path case_mismatch = write_zip_mod("case.nrm", {{"MOD.JSON", manifest_for("c").dump()}});
    const fs::path nested = write_zip_mod("nested.nrm", {{"inner/mod.json", manifest_for("n").dump()}});
    // This manifest is valid apart from its game id. Its id "w" is reused by the next folder, so
    // that case can show the DuplicateMod result.
    const fs::path wrong_game = write_folder_mod("wrong", manifest_for("w", {{"game_id", "zz"}}));
    const fs::path same_id = write_folder_mod("same", manifest_for("w"));
    // Ids that could climb out of a folder or act as a wildcard are rejected, and the parameter is
    // set to "id:" followed by the offending value.
    const fs::path bad_id = write_folder_mod("bad", manifest_for("../../escape"));
    const fs::path star_id = write_folder_mod("star", manifest_for("*"));

    struct Case {
        fs::path path;
        ModOpenError error;
        std::string param;
    };
    // Cases run in order, so the wrong_game entry must come before same_id for the duplicate to be
    // reported.
    const std::vector<Case> cases = {
        {mods_folder / "missing", ModOpenError::DoesNotExist, ""},
        {mods_folder / "notes.nrm", ModOpenError::InvalidZip, ""},
        {mods_folder / "empty", ModOpenError::NoManifest, ""},
        {case_mismatch, ModOpenError::NoManifest, ""},
        {nested, ModOpenError::NoManifest, ""},
        {wrong_game, ModOpenError::WrongGame, "zz"},
        {same_id, ModOpenError::DuplicateMod, "w"}, // the id was taken by the failed open
        {bad_id, ModOpenError::InvalidManifestSchema, "id:../../escape"},
        {star_id, ModOpenError::InvalidManifestSchema, "id:*"},
    };
    for (const Case& c : cases) {
        // Seeding the parameter with "stale" shows that open overwrites it, clearing it to an
        // empty string for errors that carry no parameter.
        std::string param = "stale";
        EXPECT_EQ(open(c.path, param), c.error) << c.path;
        EXPECT_EQ(param, c.param) << c.path;
    }
    EXPECT_EQ(registry->num_opened_mods(), 0u);
    EXPECT_TRUE(fs::is_empty(config_folder));
}

// Opens one archive mod and one folder mod, then checks thumbnails, content types, toggling and
// lookups. It also checks that the folder's file handle serves only regular files inside its
// folder.
TEST_F(OpeningTest, ArchiveAndFolderModsReadTheirFiles) {
    // The archive holds both thumbnail formats and a patch.bps, and the checks below expect the
    // .dds bytes and the patch content type.
    const fs::path archive = write_zip_mod("a.nrm", {{"mod.json", manifest_for("zip_mod").dump()},
                                                     {"thumb.png", "png"},
                                                     {"thumb.dds", "dds"},
                                                     {"patch.bps", "BPS1"}});
    const fs::path folder = write_folder_mod("folder", manifest_for("loose"), {{"thumb.png", "png"}, {"sub/x.bin", "x"}});
    // A file outside the mod, a symlink to it and a named pipe are created so that the refusal
    // loop below has real targets to refuse.
    write_file(root / "secret.txt", "secret");
    fs::create_symlink(root / "secret.txt", folder / "link.txt");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::string param;
    // Opened mods are indexed in opening order, so index 0 is zip_mod and index 1 is loose in the
    // queries below.
    ASSERT_EQ(open(archive, param), ModOpenError::Good) << param;
    ASSERT_EQ(open(folder, param), ModOpenError::Good) << param;

    EXPECT_EQ(registry->get_mod_thumbnail("zip_mod"), zip::test::bytes_of("dds"));
    EXPECT_EQ(registry->get_mod_thumbnail("loose"), zip::test::bytes_of("png"));
    EXPECT_TRUE(registry->get_mod_thumbnail("unknown").empty());
    EXPECT_EQ(registry->get_opened_mod(0).content_types, std::vector<ContentTypeId>{registry->patch_content_type()});
    // An archive mod is not runtime toggleable, while a folder mod is.
    EXPECT_FALSE(registry->get_details_for_mod("zip_mod")->runtime_toggleable);
    EXPECT_TRUE(registry->get_details_for_mod("loose")->runtime_toggleable);
    EXPECT_EQ(registry->get_mod_id_from_filename("a.nrm"), "zip_mod");
    EXPECT_EQ(registry->get_mod_filename("loose"), folder);

    const ModFileHandle& loose = *registry->get_opened_mod(1).manifest.file_handle;
    bool exists = false;
    EXPECT_EQ(loose.read_file("sub/x.bin", exists), zip::test::bytes_of("x"));
    EXPECT_TRUE(exists);
    // Every path here is refused: a parent escape, an absolute path, a symlink, a directory and a
    // FIFO. So is sub/../../folder/mod.json, which would resolve back to this mod's own manifest,
    // so a .. step is turned away even when the result stays inside. read_file must clear exists,
    // and file_exists must agree.
    for (const char* outside : {"../../secret.txt", "/etc/passwd", "link.txt", "sub", "pipe", "sub/../../folder/mod.json"}) {
        EXPECT_TRUE(loose.read_file(outside, exists).empty()) << outside;
        EXPECT_FALSE(exists) << outside;
        EXPECT_FALSE(loose.file_exists(outside)) << outside;
    }
}

using HostileFolderMod = RegistryTest;

// A link anywhere in the path could lead out of the mod's folder: every one is refused.
TEST_F(HostileFolderMod, LinkedFoldersAreNeverFollowed) {
    write_file(root / "outside/secret.txt", "secret");
    const fs::path folder = write_folder_mod("folder", manifest_for("loose"), {{"a/b/inside.txt", "in"}});
    // Three links are created: one straight under the folder, one deep inside real subfolders, and
    // one pointing back into the folder itself. The last shows that a link is refused even when
    // its target stays inside the mod.
    fs::create_directory_symlink(root / "outside", folder / "linked");
    fs::create_directory_symlink(root / "outside", folder / "a/b/linked");
    fs::create_directory_symlink(folder / "a", folder / "alias");
    std::string param;
    ASSERT_EQ(open(folder, param), ModOpenError::Good) << param;

    const ModFileHandle& loose = *registry->get_opened_mod(0).manifest.file_handle;
    bool exists = false;
    EXPECT_EQ(loose.read_file("a/b/inside.txt", exists), zip::test::bytes_of("in"));
    for (const char* linked : {"linked/secret.txt", "a/b/linked/secret.txt", "alias/b/inside.txt"}) {
        EXPECT_TRUE(loose.read_file(linked, exists).empty()) << linked;
        EXPECT_FALSE(exists) << linked;
        EXPECT_FALSE(loose.file_exists(linked)) << linked;
    }

    // A manifest reached through a link is no manifest.
    const fs::path linked_manifest = root / "mods/linked_manifest";
    fs::create_directories(linked_manifest);
    // The outside manifest is valid, so the NoManifest result comes only from mod.json being a
    // symlink.
    write_file(root / "outside/mod.json", manifest_for("outsider").dump());
    fs::create_symlink(root / "outside/mod.json", linked_manifest / "mod.json");
    EXPECT_EQ(open(linked_manifest, param), ModOpenError::NoManifest);
}

// A container type with no content types opens a manifest-less archive and gives it defaults
// derived from its file name.
TEST_F(OpeningTest, ContainerWithoutManifestIsNamedAfterItsFile) {
    // A second game is registered so the default game list can be seen to hold every registered
    // game, in registration order.
    registry->register_game("other");
    ASSERT_TRUE(registry->register_container_type("vud", {}, false));
    const fs::path pack = write_zip_mod("My Pack.vud", {{"textures/a.png", "a"}});
    std::string param;
    // This call passes false as the last argument, where the fixture's open helper passes true.
    ASSERT_EQ(registry->open_mod_from_path(pack, param, {}, false), ModOpenError::Good);
    const ModManifest& manifest = registry->get_opened_mod(0).manifest;
    // The id and display name are the file name without its extension, spaces kept: "My Pack.vud"
    // gives "My Pack".
    EXPECT_EQ(manifest.id, "My Pack");
    EXPECT_EQ(manifest.display_name, "My Pack");
    EXPECT_EQ(manifest.authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(manifest.version, (Version{0, 0, 0, ""}));
    EXPECT_TRUE(manifest.enabled_by_default);
    EXPECT_EQ(manifest.mod_game_ids, (std::vector<std::string>{"tk", "other"}));
    EXPECT_EQ(registry->get_mod_details("other").size(), 1u);
}

// Stored option files are matched by the mod_id inside them. two.json claims mod "one", so mod two
// keeps its schema default of 5.
TEST_F(OpeningTest, StoredOptionsLoadOnlyForTheirOwnMod) {
    const nlohmann::json schema = {
        {"config_schema", {{"options", {{{"id", "volume"}, {"name", "Volume"}, {"type", "Number"}, {"default", 5}}}}}}};
    write_folder_mod("one", manifest_for("one", schema));
    write_folder_mod("two", manifest_for("two", schema));
    write_file(config_folder / "one.json", R"({"mod_id": "one", "storage": {"volume": 9}})");
    write_file(config_folder / "two.json", R"({"mod_id": "one", "storage": {"volume": 9}})");
    std::string param;
    ASSERT_EQ(open(mods_folder / "one", param), ModOpenError::Good);
    ASSERT_EQ(open(mods_folder / "two", param), ModOpenError::Good);
    // Stored and default numbers both come back as double ConfigValues, so the stored JSON 9 reads
    // as 9.0.
    EXPECT_EQ(registry->get_mod_config_value("one", "volume"), tivra::config::ConfigValue(9.0));
    EXPECT_EQ(registry->get_mod_config_value("two", "volume"), tivra::config::ConfigValue(5.0));
    // An unknown option, an index past the two opened mods or an unknown id each yield an empty
    // ConfigValue rather than failing.
    EXPECT_EQ(registry->get_mod_config_value(size_t{0}, "nothing"), tivra::config::ConfigValue());
    EXPECT_EQ(registry->get_mod_config_value(size_t{2}, "volume"), tivra::config::ConfigValue());
    EXPECT_EQ(registry->get_mod_config_value("three", "volume"), tivra::config::ConfigValue());
    EXPECT_EQ(registry->get_mod_config_schema("one").options.at(0).id, "volume");
    // An unknown id gives an empty schema and a null config pointer.
    EXPECT_TRUE(registry->get_mod_config_schema("three").options.empty());
    EXPECT_NE(registry->get_mod_config("one"), nullptr);
    EXPECT_EQ(registry->get_mod_config("three"), nullptr);
}

// Mod a declares a dependency on b at 1.0.0 and both mods are custom game modes. Mod b is not
// enabled by default.
TEST_F(OpeningTest, Queries) {
    write_folder_mod("a", manifest_for("a", {{"dependencies", {"b:1.0.0"}}, {"custom_gamemode", true}}));
    write_folder_mod("b", manifest_for("b", {{"custom_gamemode", true}, {"enabled_by_default", false}}));
    std::string param;
    ASSERT_EQ(open(mods_folder / "a", param), ModOpenError::Good);
    ASSERT_EQ(open(mods_folder / "b", param), ModOpenError::Good);
    // Order positions are rebuilt after both opens. Mod b, opened second, then sits at index 1,
    // and an unknown id gives -1.
    registry->rebuild_order_positions();

    EXPECT_EQ(registry->get_mod_order_index("b"), 1);
    EXPECT_EQ(registry->get_mod_order_index("zzz"), -1);
    EXPECT_FALSE(registry->get_details_for_mod("zzz"));
    EXPECT_EQ(registry->get_mod_details("tk").size(), 2u);
    EXPECT_TRUE(registry->get_mod_details("unregistered").empty());
    EXPECT_EQ(registry->get_mod_display_name(0), "Mod a");
    EXPECT_EQ(registry->get_mod_version(1), (Version{1, 0, 0, ""}));
    // Dependency checks are per mod. Mod a names zzz nowhere, and it names b, but b is only
    // opened, not loaded. Mod b declares nothing about a.
    EXPECT_EQ(registry->is_dependency_met(0, "zzz"), DependencyStatus::NotDeclared);
    EXPECT_EQ(registry->is_dependency_met(0, "b"), DependencyStatus::NotLoaded);
    EXPECT_EQ(registry->is_dependency_met(1, "a"), DependencyStatus::NotDeclared);
    // With the flag true, both custom game modes for tk count; with false, none do until a is
    // enabled.
    EXPECT_EQ(registry->num_custom_game_modes("tk", true), 2u);
    EXPECT_EQ(registry->num_custom_game_modes("tk", false), 0u);
    registry->enable_mod("a", true, false);
    EXPECT_EQ(registry->num_custom_game_modes("tk", false), 2u); // a, and b auto-enabled
    // An empty game id counts over every game, while an unregistered game counts nothing.
    EXPECT_EQ(registry->num_custom_game_modes("", false), 2u);
    EXPECT_EQ(registry->num_custom_game_modes("unregistered", true), 0u);
}

TEST_F(OpeningTest, LoadChecksTheMinimumVersion) {
    tivra::set_project_version(Version{1, 2, 2, ""});
    write_folder_mod("m", manifest_for("m", {{"minimum_tivra_version", "1.2.3"}}));
    std::string param;
    ASSERT_EQ(open(mods_folder / "m", param), ModOpenError::Good);
    EXPECT_EQ(registry->load_mod(registry->get_opened_mod(0), param), ModLoadError::RequiresNewerVersion);
    EXPECT_EQ(param, "1.2.3");
    tivra::set_project_version(Version{1, 3, 0, ""});
    param.clear();
    EXPECT_EQ(registry->load_mod(registry->get_opened_mod(0), param), ModLoadError::Good);
    EXPECT_EQ(param, "");
}

TEST(HookKey, HashPacksSectionAndAddressWithTheReturnFlagInBitZero) {
    const HookKey entry{0x1000, 0x80001230, false};
    const HookKey at_return{0x1000, 0x80001230, true};
    EXPECT_EQ(HookKeyHash{}(entry), 0x0000100080001230u);
    EXPECT_EQ(HookKeyHash{}(at_return), 0x0000100080001231u);
    EXPECT_FALSE(entry == at_return);
    EXPECT_EQ(entry, (HookKey{0x1000, 0x80001230, false}));
}
