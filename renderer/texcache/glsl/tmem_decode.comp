#version 450
// Decodes the texels one tile addresses in TMEM into RGBA8 (R in the low byte), one
// invocation per texel, exactly as the CPU decoder does.
layout(local_size_x = 8, local_size_y = 8) in;

layout(push_constant) uniform TextureDecodeCB {
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint tmemAddress; // bytes
    uint stride;      // bytes per row
    uint tlut;        // other-mode TLUT field, unshifted
    uint palette;
} cb;

layout(set = 0, binding = 0) readonly buffer TMEMWords {
    uint words[1024];
} tmem;

layout(set = 0, binding = 1) writeonly buffer Pixels {
    uint pixels[];
} outputPixels;

const uint OpaqueBlack = 0xFF000000u;

uint tmemByte(uint address) {
    address &= 0xFFFu;
    return (tmem.words[address >> 2] >> ((address & 3u) * 8u)) & 0xFFu;
}

// Odd rows hold the two 32-bit halves of every 8-byte word exchanged.
uint rowByte(uint offset, uint mask, uint orBits, bool oddRow) {
    uint address = cb.tmemAddress + (oddRow ? (offset ^ 4u) : offset);
    return tmemByte((address & mask) | orBits);
}

uint pack(uint r, uint g, uint b, uint a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

uint widen5(uint c) {
    return (c << 3) | (c >> 2);
}

uint rgba16(uint v) {
    return pack(widen5(v >> 11), widen5((v >> 6) & 31u), widen5((v >> 1) & 31u), (v & 1u) != 0u ? 255u : 0u);
}

uint ia16(uint v) {
    uint i = v >> 8;
    return pack(i, i, i, v & 0xFFu);
}

uint texel4(uint v) {
    if (cb.fmt == 0u || cb.fmt == 4u) {
        return pack(17u * v, 17u * v, 17u * v, 17u * v);
    }
    if (cb.fmt == 2u) {
        uint c = ((cb.palette << 4) | v) & 0xFFu;
        return pack(c, c, c, c);
    }
    if (cb.fmt == 3u) {
        uint i = ((v >> 1) * 36u) | (v >> 2);
        return pack(i, i, i, (v & 1u) != 0u ? 255u : 0u);
    }
    return OpaqueBlack;
}

uint texel8(uint v) {
    if (cb.fmt == 0u || cb.fmt == 2u || cb.fmt == 4u) {
        return pack(v, v, v, v);
    }
    if (cb.fmt == 3u) {
        uint i = (v & 0xF0u) | (v >> 4);
        uint a = ((v & 0xFu) << 4) | (v & 0xFu);
        return pack(i, i, i, a);
    }
    return OpaqueBlack;
}

uint texel16(uint b0, uint b1) {
    if (cb.fmt == 0u) {
        return rgba16((b0 << 8) | b1);
    }
    if (cb.fmt == 3u) {
        return pack(b0, b0, b0, b1);
    }
    if (cb.fmt == 2u || cb.fmt == 4u) {
        return pack(b0, b1, b0, b1);
    }
    return OpaqueBlack;
}

void main() {
    uvec2 position = gl_GlobalInvocationID.xy;
    if (position.x >= cb.resolution.x || position.y >= cb.resolution.y) {
        return;
    }
    uint x = position.x;
    uint y = position.y;
    bool rgba32 = cb.fmt == 0u && cb.siz == 3u;
    uint mask = (rgba32 || cb.tlut != 0u) ? 0x7FFu : 0xFFFu;
    uint shift = rgba32 ? 2u : cb.siz;
    uint offset = y * cb.stride + ((x << shift) >> 1);
    bool oddRow = (y & 1u) != 0u;
    uint b0 = rowByte(offset, mask, 0u, oddRow);
    uint b1 = rowByte(offset + 1u, mask, 0u, oddRow);
    uint nibble = (x & 1u) == 0u ? (b0 >> 4) : (b0 & 0xFu);

    uint color;
    if (cb.tlut != 0u) {
        uint entry = cb.siz != 0u ? ((b0 * 8u + 0x800u) & 0xFF8u)
                                  : (((nibble * 8u + cb.palette * 128u) ^ 0x800u) & 0xFF8u);
        uint e = (tmemByte(entry) << 8) | tmemByte(entry + 1u);
        color = cb.tlut == 0xC000u ? ia16(e) : (cb.tlut == 0x8000u ? rgba16(e) : OpaqueBlack);
    } else if (cb.siz == 0u) {
        color = texel4(nibble);
    } else if (cb.siz == 1u) {
        color = texel8(b0);
    } else if (cb.siz == 2u) {
        color = texel16(b0, b1);
    } else if (rgba32) {
        color = pack(b0, b1, rowByte(offset, mask, 0x800u, oddRow), rowByte(offset + 1u, mask, 0x800u, oddRow));
    } else if (cb.fmt == 2u || cb.fmt == 3u || cb.fmt == 4u) {
        // Odd texels repeat their first two bytes, even texels their last two.
        uint first = (x & 1u) != 0u ? b0 : rowByte(offset + 2u, mask, 0u, oddRow);
        uint second = (x & 1u) != 0u ? b1 : rowByte(offset + 3u, mask, 0u, oddRow);
        color = pack(first, second, first, second);
    } else {
        color = OpaqueBlack;
    }
    outputPixels.pixels[y * cb.resolution.x + x] = color;
}
