// Writes the audio microcode's data block as MIPS assembly for the cartridge's build: the
// block the host's translation of the microcode reads from the task's data segment.
#include <rsp/aspmain_data.hpp>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.S>\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    out << "/* Written by write_audio_microcode. */\n"
           "    .section .audio_ucode_data, \"a\"\n    .balign 16\n    .globl audio_microcode_data\n"
           "    .type audio_microcode_data, @object\naudio_microcode_data:\n";
    const auto data = tivra::aspmain::microcode_data();
    for (size_t i = 0; i < data.size(); i++) {
        out << (i % 16 == 0 ? "    .byte " : ", ") << static_cast<unsigned>(data[i]) << (i % 16 == 15 ? "\n" : "");
    }
    out << "\n    .size audio_microcode_data, . - audio_microcode_data\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
