// The mod installer on real files: archives written to a temporary folder, staged into and
// moved within the mods folder of a temporary configuration folder.
#include "tivraui/mod_installer.h"

#include "tivra/config_path.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivra_test/temporary_folder.hpp"
#include "zip_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using tivraui::ModInstallation;
using zip::test::WriterEntry;
using zip::test::bytes_of;
using zip::test::write_zip;

// Builds a manifest for game "tk" with the given id and version; the display name is always "Mod "
// followed by the id.
std::vector<uint8_t> manifest(const std::string& id, const std::string& version = "1.0.0") {
    const nlohmann::json json = {{"game_id", "tk"},       {"id", id},          {"display_name", "Mod " + id},
                                 {"version", version},    {"authors", {"T"}}, {"minimum_tivra_version", "0.0.0"}};
    return bytes_of(json.dump());
}

std::vector<uint8_t> mod_archive(const std::string& id, const std::string& version = "1.0.0") {
    return write_zip({{"mod.json", manifest(id, version)}});
}

// Every file below the folder, relative to it.
std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The mods folder lies below the registered config path, as the last hostile check shows. The
// "outside" folder sits in the drop folder, outside the mods folder.
class ModInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        tivra::register_config_path(fs::path(config.path()));
        fs::create_directories(mods());
        fs::create_directories(drops.path());
        fs::create_directories(outside());
    }

    fs::path mods() const { return tivra::mods::get_mods_directory(); }
    fs::path outside() const { return drops.path() / "outside"; }

    fs::path drop(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = drops.path() / name;
        tivra_test::write_bytes(path, bytes);
        return path;
    }

    // Runs only the staging step, recording progress; finishing or cancelling the returned
    // installation is left to each test.
    ModInstallation stage(const std::vector<fs::path>& paths) {
        ModInstallation installation;
        tivraui::start_mod_installation(paths, progress_recorder(), installation);
        return installation;
    }

    // The index is zero-based, so the second of two drops is recorded as "bundle.zip 1/2".
    tivraui::InstallProgress progress_recorder() {
        return [this](const fs::path& path, size_t index, size_t count) {
            progress.push_back(path.filename().string() + " " + std::to_string(index) + "/" + std::to_string(count));
        };
    }

    tivra_test::TemporaryFolder config{"installer-config"};
    tivra_test::TemporaryFolder drops{"installer-drops"};
    std::vector<std::string> progress;
};

TEST_F(ModInstaller, StagesThenMovesModsAndLibrariesIntoPlace) {
    const fs::path direct = drop("direct.nrm", mod_archive("direct_mod", "1.2.3-beta"));
    const fs::path bundle = drop("bundle.zip", write_zip({{"readme.txt", bytes_of("hi")},
                                                          {"code.nrm", mod_archive("code_mod")},
                                                          {"pack.vud", write_zip({{"lumira.json", bytes_of("{}")}})},
                                                          {"helper.so", bytes_of("ELF")}}));
    // The two drops yield three records: the direct mod, the mod inside the bundle, and the pack
    // built from pack.vud. readme.txt is skipped, and helper.so becomes an extra file of code_mod.
    const ModInstallation installation = stage({direct, bundle});
    ASSERT_EQ(installation.messages, std::vector<std::string>{});
    EXPECT_EQ(progress, (std::vector<std::string>{"direct.nrm 0/2", "bundle.zip 1/2"}));
    ASSERT_EQ(installation.staged.size(), 3u);
    EXPECT_EQ(installation.staged[0].mod_id, "direct_mod");
    EXPECT_EQ(installation.staged[0].display_name, "Mod direct_mod");
    EXPECT_EQ(installation.staged[0].version.to_string(), "1.2.3-beta");
    EXPECT_EQ(installation.staged[1].mod_id, "code_mod");
    // The extra file is recorded under its final name in the mods folder, without the staging
    // suffix.
    EXPECT_EQ(installation.staged[1].extra_files, std::vector<fs::path>{mods() / "helper.so"});
    EXPECT_EQ(installation.staged[2].mod_id, "pack");
    EXPECT_EQ(installation.staged[2].version, tivra::Version{}); // a pack inside a plain zip
    // Until finish runs, every file sits in the mods folder with a ".new" suffix.
    EXPECT_EQ(files_below(mods()),
              (std::vector<std::string>{"code.nrm.new", "direct.nrm.new", "helper.so.new", "pack.vud.new"}));

    std::vector<std::string> errors;
    // finish renames each staged file to its final name.
    tivraui::finish_mod_installation(installation, errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(files_below(mods()), (std::vector<std::string>{"code.nrm", "direct.nrm", "helper.so", "pack.vud"}));
    EXPECT_EQ(tivra_test::file_bytes(mods() / "direct.nrm"), tivra_test::file_bytes(direct));
    EXPECT_EQ(tivra_test::file_bytes(mods() / "helper.so"), bytes_of("ELF"));

    // The same again replaces them: each record knows something is there.
    const ModInstallation again = stage({direct});
    ASSERT_EQ(again.staged.size(), 1u);
    EXPECT_TRUE(again.staged[0].target_exists);
    tivraui::cancel_mod_installation(again, errors);
    EXPECT_EQ(files_below(mods()), (std::vector<std::string>{"code.nrm", "direct.nrm", "helper.so", "pack.vud"}));
}

TEST_F(ModInstaller, EveryProblemIsOneMessageAndNothingIsInstalled) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        std::vector<std::string> messages; // "{drops}" stands for the drop folder
    };
    const std::vector<uint8_t> good = mod_archive("good");
    // The expected messages use only the file name, except for "is not a mod", which names the
    // full path in the drop folder.
    const std::vector<Case> cases = {
        {"a native library refuses the whole drop",
         {{"good.nrm", good}, {"lib.so", bytes_of("ELF")}},
         {"The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod ZIP "
          "file(s) directly."}},
        {"not a zip", {{"good.nrm", good}, {"text.nrm", bytes_of("plain text")}}, {"text.nrm is not a valid zip or mod."}},
        {"no manifest", {{"empty.nrm", write_zip({{"other.txt", bytes_of("x")}})}}, {"{drops}/empty.nrm is not a mod."}},
        {"a manifest that does not parse", {{"bad.nrm", write_zip({{"mod.json", bytes_of("{")}})}},
         {"{drops}/bad.nrm is not a mod."}},
        {"a plain zip without mods", {{"plain.zip", write_zip({{"a.txt", bytes_of("x")}})}}, {"No mods found in plain.zip."}},
        {"an inner archive that is no mod",
         {{"bundle.zip", write_zip({{"inner.nrm", bytes_of("not a zip")}, {"fine.nrm", good}})}},
         {"Invalid mod (inner.nrm) in bundle.zip."}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<fs::path> paths;
        for (const auto& [name, bytes] : test.files) {
            paths.push_back(drop(name, bytes));
        }
        ModInstallation installation = stage(paths);
        std::vector<std::string> expected;
        for (std::string message : test.messages) {
            if (const size_t at = message.find("{drops}"); at != std::string::npos) {
                // 7 is the length of "{drops}".
                message.replace(at, 7, drops.path().string());
            }
            expected.push_back(message);
        }
        EXPECT_EQ(installation.messages, expected);
        std::vector<std::string> errors;
        // Cancelling before the check removes any staged files of the good entries, so each case
        // has to leave the mods folder empty and the next case starts clean.
        tivraui::cancel_mod_installation(installation, errors);
        EXPECT_EQ(files_below(mods()), std::vector<std::string>{});
    }
}

using HostileModInstaller = ModInstaller;

// A plain zip from elsewhere: names that climb out, absolute names, links stored in the
// archive and folders of the mods folder that are links never lead outside it.
TEST_F(HostileModInstaller, PlainZipsNeverWriteOutsideTheModsFolder) {
    // A folder inside the mods folder that links outside it; an archive entry under "linked/" must
    // not be written through it.
    fs::create_directory_symlink(outside(), mods() / "linked");
    const fs::path hostile = drop("hostile.zip",
                                  write_zip({{"../escape.nrm", mod_archive("escape")},
                                             {(outside() / "absolute.nrm").string(), mod_archive("absolute")},
                                             {"sub/../../up.nrm", mod_archive("up")},
                                             {"link.nrm", bytes_of(outside().string()), 0, 0120777},
                                             {"linked/through.nrm", mod_archive("through")},
                                             {"..\\back.so", bytes_of("ELF")}}));
    // A staged name left as a link to a file outside is not written through either.
    tivra_test::write_bytes(outside() / "victim", bytes_of("keep"));
    // A link already sits at the staged name of direct.nrm; staging refuses to write through it
    // and reports that direct.nrm cannot be installed.
    fs::create_symlink(outside() / "victim", mods() / "direct.nrm.new");
    const fs::path direct = drop("direct.nrm", mod_archive("direct"));

    ModInstallation installation = stage({hostile, direct});
    const std::string refused = " in hostile.zip: it would not be a file in the mods folder.";
    // Messages follow the order of the drops and, within the archive, the order of its entries.
    EXPECT_EQ(installation.messages,
              (std::vector<std::string>{"Refusing ../escape.nrm" + refused,
                                        "Refusing " + (outside() / "absolute.nrm").string() + refused,
                                        "Refusing sub/../../up.nrm" + refused, "Refusing link.nrm" + refused,
                                        "Refusing linked/through.nrm" + refused, "Refusing ..\\back.so" + refused,
                                        "Unable to install direct.nrm to mod directory."}));
    std::vector<std::string> errors;
    tivraui::cancel_mod_installation(installation, errors);
    EXPECT_EQ(files_below(outside()), std::vector<std::string>{"victim"});
    EXPECT_EQ(tivra_test::file_bytes(outside() / "victim"), bytes_of("keep"));
    // After cancelling, the refused link at the staged name is still in place, as is the "linked"
    // folder; the "outside" folder holds only the untouched victim.
    EXPECT_EQ(files_below(config.path()), (std::vector<std::string>{"mods", "mods/direct.nrm.new", "mods/linked"}));
}

// When a file cannot be moved into place, the installation fails as a whole: the mods moved
// before it are taken back out and the files they replaced return.
TEST_F(ModInstaller, AFailedMoveRestoresWhatWasInstalled) {
    // An existing first.nrm that the installation replaces, and that must come back when the
    // installation fails.
    tivra_test::write_bytes(mods() / "first.nrm", bytes_of("installed first"));
    const ModInstallation installation = stage({drop("first.nrm", mod_archive("first")), drop("second.nrm", mod_archive("second"))});
    ASSERT_EQ(installation.messages, std::vector<std::string>{});
    // The second staged file is gone by the time the installation finishes.
    fs::remove(mods() / "second.nrm.new");
    std::vector<std::string> errors;
    tivraui::finish_mod_installation(installation, errors);
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to rename second.nrm."});
    // The restored first.nrm is back, and no staged or backup file of either mod remains.
    EXPECT_EQ(files_below(mods()), std::vector<std::string>{"first.nrm"});
    EXPECT_EQ(tivra_test::file_bytes(mods() / "first.nrm"), bytes_of("installed first"));
}

} // namespace
