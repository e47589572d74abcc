#include "machine.hpp"

namespace tivra::aspmain {

void Machine::transfer(uint32_t dmem_addr, uint32_t phys, uint32_t len, bool to_dmem) {
    phys &= transfer_mask;
    r[1] = dmem_addr;
    r[2] = phys;
    r[3] = len - 1;
    // Both blocks keep 32-bit words in host order, so where the two addresses agree in
    // their low two bits whole words copy as they are; the rest goes byte by byte.
    while (len > 0) {
        const uint32_t d = dmem_addr & rsp::dmem_mask;
        const uint32_t chunk = std::min(len, rsp::dmem_size - d);
        uint32_t i = 0;
        if (((d ^ phys) & 3) == 0) {
            for (; i < chunk && ((d + i) & 3) != 0; ++i) {
                copy_byte(d + i, phys + i, to_dmem);
            }
            const uint32_t words = (chunk - i) & ~3u;
            if (to_dmem) {
                std::memcpy(dmem + d + i, rdram + phys + i, words);
            } else {
                std::memcpy(rdram + phys + i, dmem + d + i, words);
            }
            i += words;
        }
        for (; i < chunk; ++i) {
            copy_byte(d + i, phys + i, to_dmem);
        }
        dmem_addr += chunk;
        phys += chunk;
        len -= chunk;
    }
}

} // namespace tivra::aspmain
