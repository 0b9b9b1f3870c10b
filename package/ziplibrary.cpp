// SPDX-License-Identifier: GPL-3.0-or-later
#include "ziplibrary.h"

#include <dlfcn.h>

namespace pruvel
{

namespace
{

ZipLibrary *load()
{
    // The library of the package this program was built against (libzip4 on Debian 12).
    void *handle = ::dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = ::dlopen("libzip.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    static ZipLibrary library;
    bool complete = true;
#define PRUVEL_ZIP_LOAD(name)                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name));               \
    complete = complete && library.name != nullptr;
    PRUVEL_ZIP_FUNCTIONS(PRUVEL_ZIP_LOAD)
#undef PRUVEL_ZIP_LOAD
    // Kept loaded for the rest of the run: the packages' handles point into it.
    return complete ? &library : nullptr;
}

} // namespace

const ZipLibrary *zipLibrary()
{
    static const ZipLibrary *const library = load();
    return library;
}

const char *zipLibraryMissingReason()
{
    return "no s'ha trobat la biblioteca libzip (cal el paquet libzip4)";
}

} // namespace pruvel
