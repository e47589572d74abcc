/*
 * Reads the descriptor bindings a SPIR-V module declares and describes a descriptor-set layout in
 * the same terms, so the two lists can be compared. readSpirvBindings walks the instruction stream
 * once, recording type, variable and decoration instructions. It then applies the decorations and
 * classifies each variable that has both a set and a binding, sorting the result by set and then
 * binding. layoutBindings turns each range of a layout description into a SpirvBinding of the same
 * form, and readSpirvFile loads a module's words from disk.
 */
#include "lumira/shaders/spirv_bindings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace Lumira {

namespace {

// The SPIR-V magic number; the header is five words long, so instructions start at word 5.
constexpr uint32_t SpirvMagic = 0x07230203;
constexpr uint32_t HeaderWords = 5;

// Opcode values of the SPIR-V instructions this reader records; any other instruction is skipped
// by its length.
enum Op : uint32_t {
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeRuntimeArray = 29,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpVariable = 59,
    OpDecorate = 71,
};

enum Decoration : uint32_t { BufferBlock = 3, Binding = 33, DescriptorSet = 34 };
enum StorageClass : uint32_t { Uniform = 2, StorageBuffer = 12 };
constexpr uint32_t DimBuffer = 5;

// op 0 marks an unknown id: the types map default-constructs such entries on lookup, which also
// ends the array-unwrapping loop.
struct Type {
    uint32_t op = 0;
    uint32_t element = 0; // pointee or array element
    uint32_t dim = 0;
    uint32_t sampled = 0;
};

struct Variable {
    uint32_t pointerType = 0;
    uint32_t storageClass = 0;
    std::optional<uint32_t> set;
    std::optional<uint32_t> binding;
};

} // namespace

std::optional<std::vector<SpirvBinding>> readSpirvBindings(const uint32_t *words, size_t wordCount) {
    // Null input, a module shorter than its header, or a wrong magic word gives nullopt rather
    // than an empty list.
    if (words == nullptr || wordCount < HeaderWords || words[0] != SpirvMagic) {
        return std::nullopt;
    }
    std::unordered_map<uint32_t, Type> types;
    std::unordered_map<uint32_t, Variable> variables;
    std::unordered_map<uint32_t, bool> bufferBlocks;
    std::vector<std::array<uint32_t, 3>> decorations;
    for (size_t at = HeaderWords; at < wordCount;) {
        // Each instruction's first word holds its word count in the high 16 bits and its opcode in
        // the low 16 bits.
        const uint32_t length = words[at] >> 16;
        const uint32_t op = words[at] & 0xFFFF;
        // A zero count would loop forever and an overrun would read past the end, so either one
        // rejects the whole module.
        if (length == 0 || at + length > wordCount) {
            return std::nullopt;
        }
        const uint32_t *operand = &words[at + 1];
        switch (op) {
        case OpTypeImage:
            if (length >= 9) {
                // Operand 2 is the dimension and operand 6 the sampled field; nine words are
                // needed to reach operand 6.
                types[operand[0]] = {op, 0, operand[2], operand[6]};
            }
            break;
        case OpTypeSampler:
        case OpTypeSampledImage:
        case OpTypeStruct:
            if (length >= 2) {
                types[operand[0]] = {op, 0, 0, 0};
            }
            break;
        case OpTypeArray:
        case OpTypeRuntimeArray:
        case OpTypePointer:
            if (length >= 3) {
                // A pointer's pointee is its third operand, after the id and the storage class; an
                // array's element is its second operand.
                types[operand[0]] = {op, op == OpTypePointer ? operand[2] : operand[1], 0, 0};
            }
            break;
        case OpVariable:
            if (length >= 4) {
                // Operand 0 is the pointer type and operand 1 the variable's id, so the map is
                // keyed by id.
                variables[operand[1]] = {operand[0], operand[2], std::nullopt, std::nullopt};
            }
            break;
        case OpDecorate:
            if (length >= 3) {
                // Kept for a second pass because a module declares decorations before the types
                // and variables they target.
                decorations.push_back({operand[0], operand[1], length >= 4 ? operand[2] : 0});
            }
            break;
        default: break;
        }
        at += length;
    }
    for (const auto &[target, decoration, value] : decorations) {
        // BufferBlock decorates a struct type, not a variable, so it is recorded before the
        // variable lookup.
        if (decoration == BufferBlock) {
            bufferBlocks[target] = true;
        }
        const auto it = variables.find(target);
        if (it == variables.end()) {
            continue;
        }
        if (decoration == DescriptorSet) {
            it->second.set = value;
        } else if (decoration == Binding) {
            it->second.binding = value;
        }
    }

    std::vector<SpirvBinding> bindings;
    for (const auto &[id, variable] : variables) {
        // Variables without both a set and a binding are not reported.
        if (!variable.set || !variable.binding) {
            continue;
        }
        // The pointee, without the arrays around it.
        uint32_t typeId = types[variable.pointerType].element;
        // e.g. a pointer to an array of eight images yields the image type.
        while (types[typeId].op == OpTypeArray || types[typeId].op == OpTypeRuntimeArray) {
            typeId = types[typeId].element;
        }
        const Type &type = types[typeId];
        SpirvResourceKind kind = SpirvResourceKind::Other;
        if (type.op == OpTypeStruct) {
            const bool storage = variable.storageClass == StorageBuffer ||
                                 (variable.storageClass == Uniform && bufferBlocks[typeId]);
            kind = storage ? SpirvResourceKind::StorageBuffer : SpirvResourceKind::UniformBuffer;
        } else if (type.op == OpTypeImage) {
            // Buffer-dimension images are texel buffers; a sampled value of 2 means use without a
            // sampler, hence a storage image; any other value counts as a texture.
            kind = type.dim == DimBuffer ? SpirvResourceKind::TexelBuffer
                   : type.sampled == 2   ? SpirvResourceKind::StorageImage
                                         : SpirvResourceKind::Texture;
        } else if (type.op == OpTypeSampler) {
            kind = SpirvResourceKind::Sampler;
        }
        bindings.push_back({*variable.set, *variable.binding, kind});
    }
    // The maps are unordered, so sorting gives a stable output order for comparison.
    std::sort(bindings.begin(), bindings.end(), [](const SpirvBinding &a, const SpirvBinding &b) {
        return a.set != b.set ? a.set < b.set : a.binding < b.binding;
    });
    return bindings;
}

std::vector<uint32_t> readSpirvFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    // The whole file is read as bytes; a file that cannot be opened gives an empty vector.
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    // Trailing bytes past the last whole word are dropped.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

std::vector<SpirvBinding> layoutBindings(const velt::RenderDescriptorSetDesc &desc, uint32_t set) {
    using Type = velt::RenderDescriptorRangeType;
    std::vector<SpirvBinding> bindings;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const velt::RenderDescriptorRange &range = desc.descriptorRanges[i];
        SpirvResourceKind kind = SpirvResourceKind::Other;
        switch (range.type) {
        // Read-only and read-write buffer ranges both become StorageBuffer, matching how
        // readSpirvBindings reports buffers.
        case Type::CONSTANT_BUFFER: kind = SpirvResourceKind::UniformBuffer; break;
        case Type::STRUCTURED_BUFFER:
        case Type::READ_WRITE_STRUCTURED_BUFFER:
        case Type::BYTE_ADDRESS_BUFFER:
        case Type::READ_WRITE_BYTE_ADDRESS_BUFFER: kind = SpirvResourceKind::StorageBuffer; break;
        case Type::TEXTURE: kind = SpirvResourceKind::Texture; break;
        case Type::READ_WRITE_TEXTURE: kind = SpirvResourceKind::StorageImage; break;
        case Type::FORMATTED_BUFFER:
        case Type::READ_WRITE_FORMATTED_BUFFER: kind = SpirvResourceKind::TexelBuffer; break;
        case Type::SAMPLER: kind = SpirvResourceKind::Sampler; break;
        default: break;
        }
        // One entry per range, at the range's binding, with kinds on the same scale as
        // readSpirvBindings.
        bindings.push_back({set, range.binding, kind});
    }
    return bindings;
}

} // namespace Lumira
