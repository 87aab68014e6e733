// SPDX-License-Identifier: MIT
#pragma once
// OpenSSL's digest functions, taken from libcrypto when first asked for instead of linked in.
// Only the simulated unit hashes; a listing, the port scan or a real delivery by the
// privileged helper then maps and relocates none of the library.
#include <openssl/evp.h>

#include <string>

// Each named as the function it points to, its type taken from OpenSSL's own declaration, so
// that no prototype here can drift.
struct TCryptoFunctions {
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_MD_CTX_copy_ex) EVP_MD_CTX_copy_ex;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
};

// The functions, the library opened on the first call of the process. Throws Exception with
// the loader's reason (the library, or the function it lacks) when it cannot be opened or lacks
// one of them; the next call tries again.
const TCryptoFunctions& CryptoFunctions();

// For the tests: the library to open instead (a soname or a path; empty: the usual one), from
// the next call on.
void UseCryptoLibraryForTesting(std::string Library);
