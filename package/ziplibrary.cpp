// SPDX-License-Identifier: GPL-3.0-or-later
#include "ziplibrary.h"

#include "programmodule.h"

namespace pruvel
{

namespace
{

ZipLibrary *load()
{
    // The library of the package this program was built against (libzip4 on Debian 12).
    SystemLibrary lib("libzip", "libzip4", {"libzip.so.4", "libzip.so"});
    static ZipLibrary library;
#define PRUVEL_ZIP_LOAD(name) lib.resolve(library.name, #name);
    PRUVEL_ZIP_FUNCTIONS(PRUVEL_ZIP_LOAD)
#undef PRUVEL_ZIP_LOAD
    // Kept loaded for the rest of the run: the packages' handles point into it.
    return lib.complete() ? &library : nullptr;
}

} // namespace

const ZipLibrary *zipLibrary()
{
    static const ZipLibrary *const library = load();
    return library;
}

QString zipLibraryMissingReason()
{
    return SystemLibrary::missingLibraryReason("libzip", "libzip4");
}

} // namespace pruvel
