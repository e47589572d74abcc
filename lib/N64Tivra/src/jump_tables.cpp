/*
 * Finds the jump tables of one MIPS function by tracking what each register holds. lui, addiu, an
 * addu with an index register and a lw build up a table address, and stack saves and restores
 * carry that through. A jr through a loaded value records a table. find_jump_tables runs the
 * tracking once, in straight-line order, over the instructions. It then resolves GOT-relative
 * tables and sorts them. Finally it reads each table's entries from the image until an entry
 * leaves the function or the next table starts.
 */
#include <N64Tivra/jump_tables.hpp>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace N64Tivra {

namespace {

using enum mips::InstrId;

constexpr uint32_t reg_gp = 28;
constexpr uint32_t reg_sp = 29;
constexpr uint32_t reg_ra = 31;

// The stack record for a lw or sw through sp, grown on demand; nullptr (after a
// message) for offsets the pass cannot track.
RegTrack* stack_slot(std::vector<RegTrack>& stack, int16_t offset, const char* access) {
    // Only non-negative, word-aligned offsets map to a slot; for example, offset 8 is index 2 and
    // grows the stack records to 3.
    if (offset % 4 != 0) {
        fmt::print(stderr, "Invalid alignment on offset for {}: {}\n", access, offset);
        return nullptr;
    }
    if (offset < 0) {
        fmt::print(stderr, "Negative offset for {}: {}\n", access, offset);
        return nullptr;
    }
    size_t index = static_cast<size_t>(offset) / 4;
    if (stack.size() < index + 1) {
        stack.resize(index + 1);
    }
    return &stack[index];
}

// The result keeps everything known about the base, and records which register supplied the index
// and where the addu was.
void merge_addend(RegTrack& dest, const RegTrack& from, uint32_t addu_vram, uint32_t other_reg) {
    dest = from;
    dest.addu_vram = addu_vram;
    dest.addend_reg = static_cast<uint8_t>(other_reg);
    dest.has_addend = true;
}

// Reads a big-endian word; the bounds test is done in 64 bits so a large offset cannot wrap past
// the image size.
uint32_t read_be32(const std::vector<uint8_t>& image, uint64_t offset, bool& ok) {
    if (offset + 4 > image.size()) {
        ok = false;
        return 0;
    }
    ok = true;
    return uint32_t(image[offset]) << 24 | uint32_t(image[offset + 1]) << 16 | uint32_t(image[offset + 2]) << 8 |
           uint32_t(image[offset + 3]);
}

} // namespace

// Returns false only for a stack offset that cannot be tracked. Every other instruction updates
// the register records and returns true.
bool track_instruction(const mips::Instruction& instr, std::vector<JumpTableInfo>& jump_tables,
                       std::vector<RegTrack>& registers, std::vector<RegTrack>& stack, bool has_got) {
    uint32_t rs = instr.rs();
    uint32_t rt = instr.rt();
    uint32_t rd = instr.rd();
    int16_t imm = instr.signed_immediate();
    switch (instr.id()) {
    case addiu: {
        RegTrack track = registers[rs];
        // A second addiu on a register that already has one clears the tracking, so only a single
        // low offset is followed.
        if (!track.has_addiu) {
            track.addiu_offset = imm;
            track.has_addiu = true;
        } else {
            track = {};
        }
        registers[rt] = track;
        return true;
    }
    case lui:
        registers[rt] = {};
        // For example, lui 0x8010 records 0x80100000 and drops anything tracked before.
        registers[rt].lui_value = uint32_t(instr.immediate()) << 16;
        registers[rt].has_lui = true;
        return true;
    case lw: {
        // Loading from the stack restores whatever was tracked for the saved register.
        if (rs == reg_sp) {
            RegTrack* slot = stack_slot(stack, imm, "lw from stack");
            if (slot == nullptr) {
                return false;
            }
            registers[rt] = *slot;
            return true;
        }
        const RegTrack base = registers[rs];
        RegTrack loaded{};
        if (base.has_lui && base.has_addend) {
            // Only one low offset is allowed: from the lw or from an addiu, not both. lui 0x8010
            // with addiu -0x10 and lw 0 gives 0x80100000 + 0xFFFFFFF0 = 0x800FFFF0 modulo 2^32.
            bool has_offset = !(imm != 0 && base.has_addiu);
            if (has_offset) {
                int32_t offset = imm == 0 ? base.addiu_offset : imm;
                loaded.loaded_address = base.lui_value + static_cast<uint32_t>(offset);
                loaded.loaded_lw_vram = instr.address();
                loaded.loaded_addu_vram = base.addu_vram;
                loaded.loaded_addend_reg = base.addend_reg;
                loaded.has_loaded_address = true;
            }
        } else if (base.has_got_offset && base.has_addend) {
            // With a GOT, the lw immediate is kept as the table's offset; find_jump_tables later
            // adds the GOT entry and the section base to it.
            loaded.loaded_address = instr.immediate();
            loaded.loaded_lw_vram = instr.address();
            loaded.loaded_addu_vram = base.addu_vram;
            loaded.loaded_addend_reg = base.addend_reg;
            loaded.got_offset = base.got_offset;
            loaded.has_loaded_got_entry = true;
        } else if (rs == reg_gp && has_got) {
            // A lw through gp reads a GOT slot, so its offset within the GOT is recorded.
            loaded.got_offset = instr.immediate();
            loaded.has_got_offset = true;
        }
        registers[rt] = loaded;
        return true;
    }
    case sw:
        // Only stores through sp are tracked; other stores change no record.
        if (rs == reg_sp) {
            RegTrack* slot = stack_slot(stack, imm, "sw to stack");
            if (slot == nullptr) {
                return false;
            }
            *slot = registers[rt];
        }
        return true;
    case addu: {
        const RegTrack a = registers[rs];
        const RegTrack b = registers[rt];
        // The priority is: GOT offset plus index, then gp plus a loaded GOT entry, then lui plus
        // index, then a move through register 0. Anything else clears the destination.
        if (a.has_got_offset != b.has_got_offset) {
            merge_addend(registers[rd], a.has_got_offset ? a : b, instr.address(), a.has_got_offset ? rt : rs);
        } else if ((rs == reg_gp || rt == reg_gp) && a.has_loaded_got_entry != b.has_loaded_got_entry) {
            registers[rd] = a.has_loaded_got_entry ? a : b;
        } else if (a.has_lui != b.has_lui) {
            merge_addend(registers[rd], a.has_lui ? a : b, instr.address(), a.has_lui ? rt : rs);
        } else if (rs == 0) {
            registers[rd] = b;
        } else if (rt == 0) {
            registers[rd] = a;
        } else {
            registers[rd] = {};
        }
        return true;
    }
    case or_:
    case daddu:
        // Only a copy through register 0 keeps the tracking.
        registers[rd] = rs == 0 ? registers[rt] : rt == 0 ? registers[rs] : RegTrack{};
        return true;
    case jr: {
        // jr ra is a return, never a table jump.
        if (rs == reg_ra) {
            return true;
        }
        const RegTrack& jump = registers[rs];
        if (jump.has_loaded_address || jump.has_loaded_got_entry) {
            JumpTableInfo table;
            table.vram = jump.loaded_address;
            table.addend_reg = jump.loaded_addend_reg;
            table.lw_vram = jump.loaded_lw_vram;
            table.addu_vram = jump.loaded_addu_vram;
            table.jr_vram = instr.address();
            if (!jump.has_loaded_address) {
                table.got_offset = jump.got_offset;
            }
            jump_tables.push_back(std::move(table));
        }
        return true;
    }
    default:
        // Any other instruction that writes a register clears what was known about it.
        if (instr.modifies_rd()) {
            registers[rd] = {};
        }
        if (instr.modifies_rt()) {
            registers[rt] = {};
        }
        return true;
    }
}

// Returns false when tracking fails, or when a found table yields no entries; the failure for an
// empty table is reported on stdout.
bool find_jump_tables(const SymbolContext& context, const FunctionInfo& func,
                      const std::vector<mips::Instruction>& instructions, std::vector<JumpTableInfo>& jump_tables) {
    const SectionInfo& section = context.sections[func.section_index];
    bool has_got = section.got_ram_addr.has_value();
    std::vector<RegTrack> registers(32);
    std::vector<RegTrack> stack;
    for (const mips::Instruction& instr : instructions) {
        if (!track_instruction(instr, jump_tables, registers, stack, has_got)) {
            return false;
        }
    }
    // Image offset of an address inside the function.
    auto image_offset = [&](uint32_t address) { return uint64_t(address) + func.rom - func.vram; };
    // For a GOT table, vram holds the lw immediate until now; it becomes that immediate plus the
    // GOT entry plus the section's RAM base.
    if (has_got) {
        for (JumpTableInfo& table : jump_tables) {
            if (table.got_offset) {
                bool ok = false;
                uint32_t entry = read_be32(context.rom, image_offset(*section.got_ram_addr + *table.got_offset), ok);
                table.vram += entry + section.ram_addr;
            }
        }
    }
    // Sorting by address lets each table stop where the next one begins.
    std::sort(jump_tables.begin(), jump_tables.end(),
              [](const JumpTableInfo& a, const JumpTableInfo& b) { return a.vram < b.vram; });
    uint32_t func_end = func.vram + 4 * static_cast<uint32_t>(func.words.size());
    for (size_t i = 0; i < jump_tables.size(); i++) {
        JumpTableInfo& table = jump_tables[i];
        uint32_t limit = i + 1 < jump_tables.size() ? jump_tables[i + 1].vram : 0xFFFFFFFF;
        table.rom = table.vram + func.rom - func.vram;
        table.section_index = func.section_index;
        for (uint32_t address = table.vram; address < limit; address += 4) {
            bool ok = false;
            uint32_t entry = read_be32(context.rom, image_offset(address), ok);
            if (!ok) {
                break; // the end of the code image
            }
            // In GOT sections these entries are stored relative to the GOT, so its address is
            // added before the range check.
            if (table.got_offset && has_got) {
                entry += *section.got_ram_addr;
            }
            // The first entry outside the function's code marks the table's end.
            if (entry < func.vram || entry >= func_end) {
                break;
            }
            table.entries.push_back(entry);
            // Stops before address += 4 would wrap: from 0xFFFFFFFC the next step would give 0.
            if (address > 0xFFFFFFFB) {
                break;
            }
        }
        if (table.entries.empty()) {
            fmt::print("Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n", table.vram,
                       table.jr_vram);
            return false;
        }
    }
    return true;
}

} // namespace N64Tivra
