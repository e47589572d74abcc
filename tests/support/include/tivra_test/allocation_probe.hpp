// The largest single allocation made through operator new since the last reset, for tests
// that show a reader never allocates what a hostile input merely declares. Link the
// `tivra_allocation_probe` object library, which replaces the global operator new.
#pragma once

#include <cstddef>

namespace tivra::testing {

void reset_largest_allocation();
std::size_t largest_allocation();

} // namespace tivra::testing
