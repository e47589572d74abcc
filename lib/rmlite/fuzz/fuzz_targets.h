#pragma once
// Entry points shared by the libFuzzer targets and the seed-corpus regression test.

#include <cstddef>
#include <cstdint>

namespace rmlite_fuzz {

// Loads the bytes as an RML document, lays it out and draws it.
void run_rml(const uint8_t* data, size_t size);
// Parses the bytes as RCSS, applies the sheet to a small document, lays it out and draws it.
void run_rcss(const uint8_t* data, size_t size);

} // namespace rmlite_fuzz
