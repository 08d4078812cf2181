#pragma once
// MurmurHash3, x86 32-bit variant (Austin Appleby's public-domain algorithm):
// cryptomatte ids of names and fingerprints of fixed-size records.

#include <cstdint>

// Hash of `len` bytes from `key` (any alignment). Keeps no state.
uint32_t MurmurHash3_x86_32(const void *key, int len, uint32_t seed);
