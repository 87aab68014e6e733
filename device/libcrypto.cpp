// SPDX-License-Identifier: MIT
#include "libcrypto.h"

#include "base/escape.h"
#include "base/exceptions.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

#include <optional>

namespace {

// The soname of the library the headers are of (libcrypto.so.3 for OpenSSL 3).
constexpr const char DefaultLibrary[] = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

std::string& LibraryName()
{
    static std::string Name = DefaultLibrary;
    return Name;
}

std::optional<TCryptoFunctions>& Loaded()
{
    static std::optional<TCryptoFunctions> Functions;
    return Functions;
}

[[noreturn]] void CannotLoad(const char* Why)
{
    throw Exception("Cannot load OpenSSL's SHA-256: " + EscapeName(Why != nullptr ? Why : LibraryName()));
}

template <typename F> void Find(void* Library, const char* Name, F& Function)
{
    void* Address = ::dlsym(Library, Name);
    if (Address == nullptr) {
        const char* Why = ::dlerror();
        const std::string Text = Why != nullptr ? Why : LibraryName() + ": no " + Name;
        ::dlclose(Library);
        CannotLoad(Text.c_str());
    }
    Function = reinterpret_cast<F>(Address);
}

} // namespace

const TCryptoFunctions& CryptoFunctions()
{
    std::optional<TCryptoFunctions>& Functions = Loaded();
    if (Functions) return *Functions;
    // The privileged helper runs with AT_SECURE (its file capability): the loader then ignores
    // LD_LIBRARY_PATH and looks for the soname in the system's own directories only. This runs
    // in a simulated delivery alone, after every capability is gone.
    void* Library = ::dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) CannotLoad(::dlerror());
    TCryptoFunctions F{};
#define SKARVELLO_FIND(Name) Find(Library, #Name, F.Name)
    SKARVELLO_FIND(EVP_sha256);
    SKARVELLO_FIND(EVP_MD_CTX_new);
    SKARVELLO_FIND(EVP_MD_CTX_free);
    SKARVELLO_FIND(EVP_MD_CTX_copy_ex);
    SKARVELLO_FIND(EVP_DigestInit_ex);
    SKARVELLO_FIND(EVP_DigestUpdate);
    SKARVELLO_FIND(EVP_DigestFinal_ex);
#undef SKARVELLO_FIND
    // Never closed: the functions serve until the process ends.
    return Functions.emplace(F);
}

void UseCryptoLibraryForTesting(std::string Library)
{
    LibraryName() = Library.empty() ? DefaultLibrary : std::move(Library);
    Loaded().reset();
}
