// SHA-256 (FIPS 180-4) of byte strings and files: the checksums a study's
// manifests record for its inputs and run files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KIV_Sha256 {
    std::uint32_t h[8];
    unsigned char block[64];
    std::size_t used = 0;        // bytes waiting in block
    std::uint64_t length = 0;    // bytes hashed so far
};

void KIV_Sha256_init(KIV_Sha256* s);
void KIV_Sha256_update(KIV_Sha256* s, const void* data, std::size_t n);
// The digest as 64 lower-case hex digits; the record must be initialised again before reuse.
std::string KIV_Sha256_final(KIV_Sha256* s);
std::string KIV_Sha256_text(const std::string& text);
// Hex digest of a file's bytes; false (digest untouched) when it cannot be read.
bool KIV_Sha256_file(const char* path, std::string* digest);
