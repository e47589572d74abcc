// Loads arbitrary bytes as "controls.json".
#include "tivrainput/controls_file.h"

#include <tivra_test/fuzz_folder.hpp>
#include <nlohmann/json.hpp>

// libFuzzer calls this once per input. Every byte string is written to the same file and loaded,
// and the function always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the path is built once per process.
    static const std::filesystem::path path = tivra_test::fuzz_folder() / "controls.json";
    tivra_test::write_fuzz_input(path, data, size);
    tivrainput::load_controls(path);
    return 0;
}
