// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulselibrary.h"

#include "programmodule.h"

namespace pruvel
{

namespace
{

PulseLibrary *load()
{
    // The library of the package this program was built against.
    SystemLibrary lib("libpulse", "libpulse0", {"libpulse.so.0"});
    static PulseLibrary library;
#define PRUVEL_PULSE_LOAD(name) lib.resolve(library.name, #name);
    PRUVEL_PULSE_FUNCTIONS(PRUVEL_PULSE_LOAD)
#undef PRUVEL_PULSE_LOAD
    // Kept loaded for the rest of the run: the sound thread runs in it.
    return lib.complete() ? &library : nullptr;
}

} // namespace

const PulseLibrary *pulseLibrary()
{
    static const PulseLibrary *const library = load();
    return library;
}

} // namespace pruvel
