// SPDX-License-Identifier: GPL-3.0-or-later
// libebur128, loaded at the first take kept rather than linked, so that it is not loaded at
// every start, before the first paint. As with libsndfile (sndfilelibrary.cpp), the functions
// the levelling calls are defined here under their own names and forward to the library.
// Without it there is no meter: a take is then kept as it was recorded, as a silent one is.
#include "programmodule.h"

#include <ebur128.h>

namespace pruvel
{

namespace
{

#define PRUVEL_EBUR128_FUNCTIONS(F)                                                                \
    F(ebur128_add_frames_float)                                                                    \
    F(ebur128_destroy)                                                                             \
    F(ebur128_init)                                                                                \
    F(ebur128_loudness_global)                                                                     \
    F(ebur128_sample_peak)                                                                         \
    F(ebur128_true_peak)

struct Ebur128Library {
// The argument names a member: it cannot be put in parentheses.
#define PRUVEL_EBUR128_POINTER(name)                                                               \
    decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    PRUVEL_EBUR128_FUNCTIONS(PRUVEL_EBUR128_POINTER)
#undef PRUVEL_EBUR128_POINTER
};

const Ebur128Library *load()
{
    // The library of the package this program was built against.
    SystemLibrary lib("libebur128", "libebur128-1", {"libebur128.so.1"});
    static Ebur128Library library;
#define PRUVEL_EBUR128_LOAD(name) lib.resolve(library.name, #name);
    PRUVEL_EBUR128_FUNCTIONS(PRUVEL_EBUR128_LOAD)
#undef PRUVEL_EBUR128_LOAD
    return lib.complete() ? &library : nullptr;
}

// Null when libebur128 cannot be loaded.
const Ebur128Library *ebur128()
{
    static const Ebur128Library *const library = load();
    return library;
}

} // namespace

} // namespace pruvel

using pruvel::ebur128;

ebur128_state *ebur128_init(unsigned int channels, unsigned long rate, int mode)
{
    return ebur128() ? ebur128()->ebur128_init(channels, rate, mode) : nullptr;
}

// Nothing can have been made without the library.
void ebur128_destroy(ebur128_state **state)
{
    if (ebur128())
        ebur128()->ebur128_destroy(state);
}

int ebur128_add_frames_float(ebur128_state *state, const float *frames, size_t count)
{
    return ebur128() ? ebur128()->ebur128_add_frames_float(state, frames, count)
                     : EBUR128_ERROR_NOMEM;
}

int ebur128_loudness_global(ebur128_state *state, double *loudness)
{
    return ebur128() ? ebur128()->ebur128_loudness_global(state, loudness)
                     : EBUR128_ERROR_INVALID_MODE;
}

int ebur128_sample_peak(ebur128_state *state, unsigned int channel, double *peak)
{
    return ebur128() ? ebur128()->ebur128_sample_peak(state, channel, peak)
                     : EBUR128_ERROR_INVALID_MODE;
}

int ebur128_true_peak(ebur128_state *state, unsigned int channel, double *peak)
{
    return ebur128() ? ebur128()->ebur128_true_peak(state, channel, peak)
                     : EBUR128_ERROR_INVALID_MODE;
}
