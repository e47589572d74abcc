// Reads of host arrays uploaded as they are: 16-bit and 8-bit entries packed into words,
// and the signed bytes of a normal.
#ifndef PACKED_GLSL
#define PACKED_GLSL

uint unpackU16(uint word, uint index) {
    return (word >> ((index & 1u) * 16u)) & 0xFFFFu;
}

uint unpackU8(uint word, uint index) {
    return (word >> ((index & 3u) * 8u)) & 0xFFu;
}

vec3 signedBytes(uint word) {
    return vec3(ivec3(int(word << 24), int(word << 16), int(word << 8)) >> 24);
}

#endif
