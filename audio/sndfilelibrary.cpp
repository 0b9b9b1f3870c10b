// SPDX-License-Identifier: GPL-3.0-or-later
// libsndfile, loaded at the first sound file read or written rather than linked: linked, it and
// its codecs' libraries (FLAC, Vorbis, Opus, MPEG) would be loaded at every start, before the
// first paint, though the window's first sound is read by the decoder process. The functions
// the sound code calls are defined here under their own names and forward to the library, so
// no caller knows it is not linked. Without the library nothing opens, and errno says a
// library is missing (ELIBACC), which fileErrorReason turns into the reason naming its package.
#include "programmodule.h"

#include <sndfile.h>

#include <cerrno>

namespace pruvel
{

namespace
{

#define PRUVEL_SNDFILE_FUNCTIONS(F)                                                                \
    F(sf_close)                                                                                    \
    F(sf_command)                                                                                  \
    F(sf_open_fd)                                                                                  \
    F(sf_open_virtual)                                                                             \
    F(sf_readf_float)                                                                              \
    F(sf_seek)                                                                                     \
    F(sf_writef_float)

struct SndfileLibrary {
// The argument names a member: it cannot be put in parentheses.
#define PRUVEL_SNDFILE_POINTER(name)                                                               \
    decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    PRUVEL_SNDFILE_FUNCTIONS(PRUVEL_SNDFILE_POINTER)
#undef PRUVEL_SNDFILE_POINTER
};

SndfileLibrary *load()
{
    // The library of the package this program was built against.
    SystemLibrary lib("libsndfile", "libsndfile1", {"libsndfile.so.1"});
    static SndfileLibrary library;
#define PRUVEL_SNDFILE_LOAD(name) lib.resolve(library.name, #name);
    PRUVEL_SNDFILE_FUNCTIONS(PRUVEL_SNDFILE_LOAD)
#undef PRUVEL_SNDFILE_LOAD
    // Kept loaded for the rest of the run: open files point into it.
    return lib.complete() ? &library : nullptr;
}

// Null, with errno saying a library is missing, when libsndfile cannot be loaded.
const SndfileLibrary *sndfile()
{
    static const SndfileLibrary *const library = load();
    if (!library)
        errno = ELIBACC;
    return library;
}

} // namespace

} // namespace pruvel

using pruvel::sndfile;

SNDFILE *sf_open_virtual(SF_VIRTUAL_IO *io, int mode, SF_INFO *info, void *data)
{
    return sndfile() ? sndfile()->sf_open_virtual(io, mode, info, data) : nullptr;
}

SNDFILE *sf_open_fd(int fd, int mode, SF_INFO *info, int closeDescriptor)
{
    return sndfile() ? sndfile()->sf_open_fd(fd, mode, info, closeDescriptor) : nullptr;
}

// Nothing can have been opened without the library.
int sf_close(SNDFILE *file)
{
    return sndfile() ? sndfile()->sf_close(file) : SF_ERR_UNRECOGNISED_FORMAT;
}

int sf_command(SNDFILE *file, int command, void *data, int size)
{
    return sndfile() ? sndfile()->sf_command(file, command, data, size) : 0;
}

sf_count_t sf_readf_float(SNDFILE *file, float *frames, sf_count_t count)
{
    return sndfile() ? sndfile()->sf_readf_float(file, frames, count) : 0;
}

sf_count_t sf_seek(SNDFILE *file, sf_count_t frames, int whence)
{
    return sndfile() ? sndfile()->sf_seek(file, frames, whence) : -1;
}

sf_count_t sf_writef_float(SNDFILE *file, const float *frames, sf_count_t count)
{
    return sndfile() ? sndfile()->sf_writef_float(file, frames, count) : 0;
}
