// The decoder against the MIPS objdump of the same words: mnemonics, register fields,
// immediates and branch targets, over a sweep of every major and minor opcode.
#include <N64Tivra/mips/instruction.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using N64Tivra::mips::InstrId;
using N64Tivra::mips::Instruction;

// The address objdump is told the first swept word sits at (via --adjust-vma), so word i of the
// sweep is at base_address + 4 * i in both disassemblies and printed branch targets can be
// compared as text.
constexpr uint32_t base_address = 0x80100000;

// Clears the fields an instruction's layout leaves unused, which objdump insists be zero
// while the VR4300 ignores them.
uint32_t canonical(uint32_t word) {
    using N64Tivra::mips::Operands;
    // Decoded at address 0 only to learn the operand layout; the address does not affect which
    // fields get cleared. A word the decoder rejects goes to objdump unchanged.
    Instruction instr(word, 0);
    if (!instr.is_valid()) {
        return word;
    }
    // Masks for the four five-bit register fields, whose lowest bits are bits 21, 16, 11 and 6.
    constexpr uint32_t rs = 31u << 21, rt = 31u << 16, rd = 31u << 11, sa = 31u << 6;
    switch (N64Tivra::mips::operands(instr.id())) {
    case Operands::RdRsRt:
    case Operands::RdRtRs:
    case Operands::RdRt: return word & ~sa;
    case Operands::Jalr: // objdump refuses rd == rs, which the architecture leaves undefined
        // Clears rt and sa, and when rd equals rs flips bit 11, the lowest bit of rd, so the two
        // differ: rd = rs = 4 becomes rd = 5.
        return instr.rd() == instr.rs() ? (word & ~(rt | sa)) ^ (1u << 11) : word & ~(rt | sa);
    case Operands::RdRtSa: return word & ~rs;
    case Operands::RsRt: return word & ~(rd | sa);
    case Operands::Rd: return word & ~(rs | rt | sa);
    case Operands::Rs: return word & ~(rt | rd | sa);
    case Operands::RtImm: return word & ~rs;
    // Opcode 1 keeps rt because that field selects the instruction there; other single-register
    // branches have rt cleared.
    case Operands::RsBranch: return (word >> 26) == 1 ? word : word & ~rt;
    // 28 is 0b11100, so this clears the upper three bits of the rt field and keeps bits 16 and 17.
    case Operands::Branch: return word & ~(28u << 16);
    case Operands::RtFs:
    case Operands::RtCop0:
    // 0x7FF covers the sa and funct fields, bits 0 to 10.
    case Operands::RtCopCtrl: return word & ~0x7FFu;
    case Operands::FdFs: return word & ~rt;
    case Operands::FsFt: return word & ~sa;
    // Opcode 16 keeps bits 25 to 31 plus funct (0xFE00003F); any other opcode keeps only the
    // opcode and funct (0xFC00003F).
    case Operands::None: return (word >> 26) == 16 ? word & 0xFE00003F : word & 0xFC00003F;
    default: return word;
    }
}

// The fixed seed makes the sweep the same word list on every run, so a failure can be reproduced.
// Groups are laid out in order: two fixed words, then every primary opcode, every funct under
// opcode 0, every rt under opcode 1, then every rs and funct for opcodes 16 to 18.
std::vector<uint32_t> sweep_words() {
    std::mt19937 rng(1234);
    std::vector<uint32_t> words = {0x00000000, 0x10000003}; // nop, b
    // Returns the low `bits` bits of one draw. Every caller passes 26 or fewer, which keeps 1u <<
    // bits defined.
    auto random_low = [&](uint32_t bits) { return rng() & ((1u << bits) - 1); };
    // 24 words for each of the 64 primary opcodes, with the other 26 bits random.
    for (uint32_t opcode = 0; opcode < 64; opcode++) {
        for (int n = 0; n < 24; n++) {
            words.push_back((opcode << 26) | random_low(26));
        }
    }
    // Opcode 0 words: 12 for each funct, with bits 6 to 25 random.
    for (uint32_t funct = 0; funct < 64; funct++) {
        for (int n = 0; n < 12; n++) {
            words.push_back((random_low(20) << 6) | funct);
        }
    }
    // Opcode 1 words for each of the 32 rt selectors, six each, with rs and the 16-bit offset
    // random.
    for (uint32_t rt = 0; rt < 32; rt++) {
        for (int n = 0; n < 6; n++) {
            words.push_back((1u << 26) | (random_low(5) << 21) | (rt << 16) | random_low(16));
        }
    }
    // 3 × 32 × 64 = 6144 words, every rs and funct for opcodes 16 to 18, with bits 6 to 20 random.
    for (uint32_t cop = 16; cop <= 18; cop++) {
        for (uint32_t rs = 0; rs < 32; rs++) {
            for (uint32_t funct = 0; funct < 64; funct++) {
                words.push_back((cop << 26) | (rs << 21) | (random_low(15) << 6) | funct);
            }
        }
    }
    // The two fixed words pass through canonical too, so every word objdump sees is already
    // canonical.
    for (uint32_t& w : words) {
        w = canonical(w);
    }
    return words;
}

// One disassembled word: the mnemonic and its operand text, split at the tab between them.
struct ObjdumpLine {
    std::string mnemonic;
    std::string operands;
};

// Disassembles the words with the cross binutils, one entry per word.
std::vector<ObjdumpLine> objdump(const std::vector<uint32_t>& words) {
    // The process id in the name keeps concurrent test runs from sharing the temporary file.
    auto path = std::filesystem::temp_directory_path() / ("n64tivra_sweep_" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        for (uint32_t w : words) {
            // Written most significant byte first, matching the -EB option given to objdump.
            char bytes[4] = {char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
            out.write(bytes, 4);
        }
    }
    // -z makes objdump disassemble runs of zero words instead of skipping them, so every word
    // yields a line. -M no-aliases asks for base mnemonics rather than its aliases.
    std::string command = std::string(MIPS_OBJDUMP) +
                          " -D -z -b binary -m mips:4300 -EB -M no-aliases --adjust-vma=" + std::to_string(base_address) +
                          " " + path.string();
    std::vector<ObjdumpLine> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed popen yields no lines, which the test's size assertion then reports.
    if (pipe == nullptr) {
        return lines;
    }
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        std::string line(buffer.data());
        // "    80100000:\t27bdffe8 \taddiu\tsp,sp,-24"
        auto colon = line.find(":\t");
        // Keeps only lines with an address followed by ":\t" and a tab after the hex word; section
        // headers and blank lines fail this.
        if (colon == std::string::npos || line.find('\t', colon + 2) == std::string::npos) {
            continue;
        }
        // Skips the address and the hex word, leaving "mnemonic\toperands\n".
        std::istringstream fields(line.substr(line.find('\t', colon + 2) + 1));
        ObjdumpLine entry;
        std::getline(fields, entry.mnemonic, '\t');
        std::getline(fields, entry.operands, '\n');
        // With no operands the first getline reads up to the end of the line, newline included, so
        // it is trimmed here.
        if (!entry.mnemonic.empty() && entry.mnemonic.back() == '\n') {
            entry.mnemonic.pop_back();
        }
        lines.push_back(entry);
    }
    pclose(pipe);
    std::filesystem::remove(path);
    return lines;
}

// objdump's names for what our decoder reports under pseudo-instruction identifiers.
std::string objdump_mnemonic(const Instruction& instr) {
    // Maps our pseudo-instruction ids back to what objdump prints under no-aliases, for example
    // nop as sll. A sub whose rs is register 0 is expected as neg.
    switch (instr.id()) {
    case InstrId::b: return "beq";
    case InstrId::nop: return "sll";
    case InstrId::sub: return instr.rs() == 0 ? "neg" : "sub";
    default: return std::string(instr.mnemonic());
    }
}

// objdump's VR4300 table also holds coprocessor-2 branches, which the console lacks.
bool objdump_rejects(const std::string& mnemonic) {
    // Words objdump prints under these names must be ones the decoder marks invalid; the test
    // checks exactly that.
    return mnemonic.starts_with("bc2") || mnemonic == ".word" || mnemonic == "jalx" || mnemonic == "c0" || mnemonic == "c1" || mnemonic == "c2" || mnemonic == "c3";
}

// Register names objdump prints, indexed by register number 0 to 31.
const std::array<const char*, 32> objdump_gpr = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra",
};

// The operand text objdump prints for the common layouts, built from our fields; empty
// for layouts this check leaves to the mnemonic comparison.
std::string expected_operands(const Instruction& in) {
    using N64Tivra::mips::Operands;
    auto r = [](uint32_t reg) { return std::string(objdump_gpr[reg]); };
    char target[16];
    // Lower-case hex with no leading zeros, the form objdump prints targets in.
    std::snprintf(target, sizeof target, "0x%x", in.target());
    switch (N64Tivra::mips::operands(in.id())) {
    case Operands::RdRsRt:
        // Matches objdump's two-operand neg form of sub with rs zero.
        if (in.id() == InstrId::sub && in.rs() == 0) {
            return r(in.rd()) + "," + r(in.rt());
        }
        return r(in.rd()) + "," + r(in.rs()) + "," + r(in.rt());
    case Operands::RdRtRs: return r(in.rd()) + "," + r(in.rt()) + "," + r(in.rs());
    // Loads and stores print the offset in signed decimal, for example lw with immediate 0x0014
    // gives "ra,20(sp)".
    case Operands::RtMem: return r(in.rt()) + "," + std::to_string(in.signed_immediate()) + "(" + r(in.rs()) + ")";
    case Operands::FtMem:
        return "$f" + std::to_string(in.ft()) + "," + std::to_string(in.signed_immediate()) + "(" + r(in.rs()) + ")";
    case Operands::RsRtBranch: return r(in.rs()) + "," + r(in.rt()) + "," + target;
    case Operands::RsBranch: return r(in.rs()) + "," + target;
    case Operands::Jump: return target;
    case Operands::FdFsFt:
        return "$f" + std::to_string(in.fd()) + ",$f" + std::to_string(in.fs()) + ",$f" + std::to_string(in.ft());
    // An empty string means only the mnemonic is compared for this layout.
    default: return {};
    }
}

// Each word is decoded at the same address objdump placed it at, so branch and jump targets line
// up.
TEST(Decoder, SweepMatchesObjdump) {
    std::vector<uint32_t> words = sweep_words();
    std::vector<ObjdumpLine> reference = objdump(words);
    // A size mismatch would pair words with the wrong objdump lines, so the test stops here.
    ASSERT_EQ(reference.size(), words.size());
    std::set<InstrId> seen;
    for (size_t i = 0; i < words.size(); i++) {
        Instruction instr(words[i], base_address + 4 * static_cast<uint32_t>(i));
        SCOPED_TRACE(::testing::Message() << std::hex << words[i] << " objdump " << reference[i].mnemonic << " "
                                          << reference[i].operands << " ours " << instr.text());
        // Rejected words are not added to seen, so they do not count toward the coverage check at
        // the end.
        if (objdump_rejects(reference[i].mnemonic)) {
            EXPECT_FALSE(instr.is_valid());
            continue;
        }
        ASSERT_TRUE(instr.is_valid());
        EXPECT_EQ(objdump_mnemonic(instr), reference[i].mnemonic);
        std::string operands = expected_operands(instr);
        if (!operands.empty()) {
            EXPECT_EQ(operands, reference[i].operands);
        }
        seen.insert(instr.id());
    }
    // Every identifier but invalid met objdump at least once.
    EXPECT_EQ(seen.size(), static_cast<size_t>(InstrId::count) - 1);
}

// Whatever the opcode, the field accessors must be plain bit ranges. The FPU fields fs, ft and fd
// share their bits with rd, rt and sa.
TEST(Decoder, FieldsAreTheWordsBitRanges) {
    std::mt19937 rng(99);
    for (int n = 0; n < 2000; n++) {
        uint32_t word = rng();
        Instruction instr(word, 0x80000400);
        EXPECT_EQ(instr.rs(), word >> 21 & 31);
        EXPECT_EQ(instr.rt(), word >> 16 & 31);
        EXPECT_EQ(instr.rd(), word >> 11 & 31);
        EXPECT_EQ(instr.sa(), word >> 6 & 31);
        EXPECT_EQ(instr.fs(), instr.rd());
        EXPECT_EQ(instr.ft(), instr.rt());
        EXPECT_EQ(instr.fd(), instr.sa());
        EXPECT_EQ(instr.immediate(), word & 0xFFFF);
    }
}

TEST(Decoder, PseudoInstructionsAndFlags) {
    struct Case {
        uint32_t word;
        InstrId id;
        bool branch, writes_rd, writes_rt;
    };
    // The cases show which flags the decoder sets. Only the conditional branches and b count as
    // branches, while jal and jr do not. jalr writes rd, loads and mfc1 write rt, and stores write
    // neither.
    const Case cases[] = {
        {0x00000000, InstrId::nop, false, false, false},
        {0x10000003, InstrId::b, true, false, false},
        {0x10800003, InstrId::beq, true, false, false},   // beqz stays beq
        {0x14800003, InstrId::bne, true, false, false},   // bnez stays bne
        {0x00051023, InstrId::negu, false, true, false},
        {0x00a01025, InstrId::or_, false, true, false},   // move stays or
        {0x00a01027, InstrId::nor, false, true, false},   // not stays nor
        {0x04110003, InstrId::bgezal, true, false, false}, // bal stays bgezal
        {0x0c000010, InstrId::jal, false, false, false},
        {0x03e00008, InstrId::jr, false, false, false},
        {0x8fbf0014, InstrId::lw, false, false, true},
        {0x44020800, InstrId::mfc1, false, false, true},
        {0xafbf0014, InstrId::sw, false, false, false},
        {0x0080f809, InstrId::jalr, false, true, false},
        {0x46000809, InstrId::trunc_l_s, false, false, false},
        {0x0085300a, InstrId::invalid, false, false, false}, // movz is not a VR4300 instruction
    };
    for (const Case& c : cases) {
        Instruction instr(c.word, 0x80000000);
        SCOPED_TRACE(instr.text());
        EXPECT_EQ(instr.id(), c.id);
        EXPECT_EQ(instr.is_branch(), c.branch);
        EXPECT_EQ(instr.modifies_rd(), c.writes_rd);
        EXPECT_EQ(instr.modifies_rt(), c.writes_rt);
    }
}

TEST(Decoder, TargetsAndText) {
    // Offset 0xFFFE is -1 instruction, so the target is 0x80000030 + 4 − 4 = 0x8000002C.
    Instruction branch(0x1485fffe, 0x80000030); // bne a0, a1, back one instruction
    EXPECT_EQ(branch.target(), 0x8000002Cu);
    EXPECT_EQ(branch.text(), "bne        $a0, $a1, 0x8000002C");
    EXPECT_EQ(branch.text("L_8000002C"), "bne        $a0, $a1, L_8000002C");
    Instruction jump(0x0c000010, 0x80000010);
    // The 26-bit field 0x10 times 4 is 0x40, combined with the top four bits of 0x80000014, giving
    // 0x80000040.
    EXPECT_EQ(jump.target(), 0x80000040u);
    // Immediate 0xFFE8 sign-extends to -24 and is shown as -0x18.
    EXPECT_EQ(Instruction(0x27bdffe8, 0).text(), "addiu      $sp, $sp, -0x18");
    EXPECT_EQ(Instruction(0x3c018010, 0).text(), "lui        $at, 0x8010");
    EXPECT_EQ(Instruction(0x8fbf0014, 0).text(), "lw         $ra, 0x14($sp)");
    EXPECT_EQ(Instruction(0x03e00008, 0).text(), "jr         $ra");
    EXPECT_EQ(Instruction(0x46221080, 0).text(), "add.d      $f2, $f2, $f2");
    EXPECT_EQ(Instruction(0, 0).text(), "nop");
}

} // namespace
