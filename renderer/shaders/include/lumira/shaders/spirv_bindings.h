// The resource bindings a SPIR-V module declares, read from its decorations and types, so
// that pipeline layouts can be checked against the shaders they are made for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velt/render_records.h"

namespace Lumira {

enum class SpirvResourceKind : uint32_t { UniformBuffer, StorageBuffer, Texture, StorageImage, TexelBuffer, Sampler, Other };

struct SpirvBinding {
    uint32_t set = 0;
    uint32_t binding = 0;
    SpirvResourceKind kind = SpirvResourceKind::Other;
    bool operator==(const SpirvBinding &) const = default;
};

// Sorted by set and binding; none when the words are not a well-formed module.
std::optional<std::vector<SpirvBinding>> readSpirvBindings(const uint32_t *words, size_t wordCount);

// A module's words from a file; empty when it cannot be read.
std::vector<uint32_t> readSpirvFile(const std::string &path);

// What a descriptor-set description offers at set index `set`, in the same terms.
std::vector<SpirvBinding> layoutBindings(const velt::RenderDescriptorSetDesc &desc, uint32_t set);

} // namespace Lumira
