// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulselibrary.h"

#include <dlfcn.h>

namespace pruvel
{

namespace
{

PulseLibrary *load()
{
    // The library of the package this program was built against (libpulse0).
    void *handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    static PulseLibrary library;
    bool complete = true;
#define PRUVEL_PULSE_LOAD(name)                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name));               \
    complete = complete && library.name != nullptr;
    PRUVEL_PULSE_FUNCTIONS(PRUVEL_PULSE_LOAD)
#undef PRUVEL_PULSE_LOAD
    // Kept loaded for the rest of the run: the sound thread runs in it.
    return complete ? &library : nullptr;
}

} // namespace

const PulseLibrary *pulseLibrary()
{
    static const PulseLibrary *const library = load();
    return library;
}

} // namespace pruvel
