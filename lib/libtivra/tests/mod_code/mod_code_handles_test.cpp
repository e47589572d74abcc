/*
 * Tests the low-level pieces that load mod code: rewriting a native function's entry with a jump
 * and restoring it, the API-version check, loading native shared libraries from the mods folder,
 * and the handle for an ahead-of-time translated library. Two helpers support these tests: one
 * finds fixture libraries, and one reads a page's protection from /proc/self/maps so the tests can
 * confirm that patched pages end up read-execute again. The NativeLibraries fixture copies its
 * libraries into the mods folder and sets the mod's root inside that folder, so every library name
 * a test gives is resolved there.
 */
#include "mod_folder_fixture.hpp"

#include "tivra/mods/mod_code.hpp"
#include "tivra/mods/mod_registry.hpp"
#include "tivra/overlays.hpp"


#include <cstring>
#include <fstream>

using namespace mod_code_test;
using namespace tivra::mods;

namespace {

// Finds a fixture library by file name in the directory given by MOD_CODE_LIBRARIES.
std::filesystem::path library(const std::string& name) {
    return std::filesystem::path(MOD_CODE_LIBRARIES) / name;
}

// The protection /proc/self/maps gives for the page holding `address`.
std::string page_protection(const void* address) {
    // Each maps line begins "start-end perms", with the range in hex, so one sscanf reads both
    // bounds and the four permission letters.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<uintptr_t>(address);
    while (std::getline(maps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        // %4s stops at four characters, so the five-byte perms buffer keeps room for its
        // terminator; the range's end is exclusive.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) == 3 && at >= start && at < end) {
            return perms;
        }
    }
    // An empty string means that no mapping holds the address.
    return {};
}

// Aligned as translated game functions are, so the 16-byte entry patch stays inside the
// function's own slot whatever the optimisation level.
__attribute__((aligned(16))) void returns_one(uint8_t*, tivra_context* ctx) {
    // r2 is the return register here, so tests tell which body ran from the value it holds: 1 or
    // 2.
    ctx->r2 = 1;
}
__attribute__((aligned(16))) void returns_two(uint8_t*, tivra_context* ctx) {
    ctx->r2 = 2;
}

TEST(EntryPatch, JumpsToTheReplacementAndRestoresAllSixteenBytes) {
    // Called through the pointer, never inlined.
    tivra_func_t* volatile native = returns_one;
    // Reads the function's first bytes through the volatile pointer, the same address that the
    // patch rewrites.
    const auto* entry = reinterpret_cast<const uint8_t*>(native);
    uint8_t before[16];
    std::memcpy(before, entry, 16);

    SavedEntry saved{};
    ASSERT_TRUE(patch_function_entry(native, returns_two, &saved));
    // The saved copy must be the whole 16-byte original, because restore writes it back.
    EXPECT_EQ(std::memcmp(saved.data(), before, 16), 0);
    // Bytes 12 to 15 are left as they were, so the patch itself writes fewer than 16 bytes.
    EXPECT_EQ(std::memcmp(entry + 12, before + 12, 4), 0);
    EXPECT_EQ(page_protection(entry), "r-xp");
    tivra_context ctx{};
    // A call through the original pointer now lands in returns_two, so r2 becomes 2 and not 1.
    native(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 2u);

    // After the restore, all 16 bytes match the earlier copy, the page is again r-xp, and calls
    // return 1 again.
    ASSERT_TRUE(restore_function_entry(native, saved));
    EXPECT_EQ(std::memcmp(entry, before, 16), 0);
    EXPECT_EQ(page_protection(entry), "r-xp");
    native(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 1u);
}

TEST(ApiVersion, OnlyOneIsAccepted) {
    std::string param = "kept";
    // Only version 1 is Good. A -1 fails and leaves param as it was; 3 fails and writes its own
    // number into param as text.
    EXPECT_EQ(check_api_version(1, param), CodeModLoadError::Good);
    EXPECT_EQ(check_api_version(-1, param), CodeModLoadError::NoSpecifiedApiVersion);
    EXPECT_EQ(param, "kept");
    EXPECT_EQ(check_api_version(3, param), CodeModLoadError::UnsupportedApiVersion);
    EXPECT_EQ(param, "3");
}

class NativeLibraries : public ModFolderTest {
protected:
    void SetUp() override {
        ModFolderTest::SetUp();
        // native_v3 and native_unversioned supply the version failures; native_helper supplies the
        // exports.
        for (const char* name : {"native_helper.so", "native_v3.so", "native_unversioned.so"}) {
            std::filesystem::copy_file(library(name), mods_folder / name);
        }
        // Beside the mods folder, so only a name that leaves it could reach it.
        std::filesystem::copy_file(library("native_helper.so"), root / "outside.so");
        // The mod's root lies inside mods_folder, and the case "../outside" shows that a name
        // climbing out of that folder does not load, even though outside.so exists one level up.
        mod.manifest.mod_root_path = mods_folder / "some_mod";
    }

    OpenedMod mod;
};

TEST_F(NativeLibraries, LoadingChecksVersionsAndExports) {
    struct Case {
        NativeLibraryManifest library;
        CodeModLoadError error;
        std::string param;
    };
    const Case cases[] = {
        {{"native_v3", {}}, CodeModLoadError::UnsupportedApiVersion, "native_v3.so:3"},
        {{"native_unversioned", {}}, CodeModLoadError::NoSpecifiedApiVersion, "native_unversioned.so"},
        {{"absent", {}}, CodeModLoadError::FailedToLoadNativeLibrary, "absent.so"},
        {{"../outside", {}}, CodeModLoadError::FailedToLoadNativeLibrary, "../outside.so"},
        {{"native_helper", {"native_triple", "nope"}}, CodeModLoadError::FailedToFindNativeExport,
         "native_helper:nope"},
        {{"native_helper", {"native_negate", "native_negate"}}, CodeModLoadError::DuplicateExport, "native_negate"},
    };
    // The params show the formats: file name plus version for a bad version, library stem plus
    // export for a missing export, and the bare export name for a duplicate.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.library.name);
        // Exports from one case would otherwise remain and turn a later case into DuplicateExport.
        mod.native_exports.clear();
        std::string param;
        EXPECT_EQ(load_native_library(mod, test.library, param), test.error);
        EXPECT_EQ(param, test.param);
    }
}

// Exports from separate libraries build up in the same mod; asking again for native_triple, which
// is already held, fails as DuplicateExport.
TEST_F(NativeLibraries, EveryLibrarysExportsAreKept) {
    std::string param;
    ASSERT_EQ(load_native_library(mod, {"native_helper", {"native_triple"}}, param), CodeModLoadError::Good);
    std::filesystem::copy_file(library("native_helper.so"), mods_folder / "second.so");
    ASSERT_EQ(load_native_library(mod, {"second", {"native_negate"}}, param), CodeModLoadError::Good);
    EXPECT_EQ(load_native_library(mod, {"native_helper", {"native_triple"}}, param), CodeModLoadError::DuplicateExport);

    GenericFunction triple;
    GenericFunction negate;
    ASSERT_TRUE(mod.get_export_function("native_triple", triple));
    ASSERT_TRUE(mod.get_export_function("native_negate", negate));
    tivra_context ctx{};
    // Both exports read r4: triple gives 5*3=15 and negate gives -5, so r4 is still 5 after the
    // first call.
    ctx.r4 = 5;
    function_of(triple)(nullptr, &ctx);
    EXPECT_EQ(static_cast<int64_t>(ctx.r2), 15);
    function_of(negate)(nullptr, &ctx);
    EXPECT_EQ(static_cast<int64_t>(ctx.r2), -5);
}

TEST(OfflineLibrary, ReceivesTheEntryPointsAndReachesTheGame) {
    install_game();
    const N64Tivra::SymbolContext symbols = offline_mod_symbols();
    // The third argument sets the handle's base event index, which the handle reports back as 12.
    DynamicLibraryCodeHandle handle(library("offline_mod.so"), symbols, runtime_code_inputs(12));
    ASSERT_TRUE(handle.is_good());
    EXPECT_EQ(handle.get_api_version(), 1);
    EXPECT_EQ(handle.get_base_event_index(), 12u);
    std::string param;
    ASSERT_EQ(handle.populate_reference_symbols(symbols, param), CodeModLoadError::Good);
    // Import 0 is bound to returns_two and local section 0 is placed at 0x81000000; both must be
    // set before the functions run.
    handle.set_imported_function(0, returns_two);
    handle.set_local_section_address(0, 0x81000000);

    tivra_context ctx{};
    ctx.r4 = 20;
    // Function 0 with r4=20 yields 40, and function 1 yields 2 through its import.
    function_of(handle.get_function_handle(0))(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 40u);
    function_of(handle.get_function_handle(1))(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 2u);

    N64Tivra::SymbolContext unknown = symbols;
    // No function lies at offset 0x2A0, so the relocation matches nothing and param names the
    // section and the offset in lowercase hex.
    unknown.sections[0].relocs[0].target_offset = 0x2A0;
    EXPECT_EQ(handle.populate_reference_symbols(unknown, param), CodeModLoadError::InvalidReferenceSymbol);
    EXPECT_EQ(param, "section: 0 func offset: 0x2a0");
}

TEST(OfflineLibrary, MissingSymbolsMakeItNotGood) {
    N64Tivra::SymbolContext symbols = offline_mod_symbols();
    // Each of these fails while building the handle: the no_break library, a function name that is
    // absent from the library, and a library file that does not exist.
    DynamicLibraryCodeHandle no_break(library("offline_mod_no_break.so"), symbols, runtime_code_inputs(12));
    EXPECT_FALSE(no_break.is_good());
    symbols.functions[1].name = "not_there";
    EXPECT_FALSE(DynamicLibraryCodeHandle(library("offline_mod.so"), symbols, runtime_code_inputs(0)).is_good());
    EXPECT_FALSE(DynamicLibraryCodeHandle(library("absent.so"), symbols, runtime_code_inputs(0)).is_good());
}

} // namespace
