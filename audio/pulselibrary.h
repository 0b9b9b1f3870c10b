// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

namespace pruvel
{

// The libpulse functions the sound engine uses.
#define PRUVEL_PULSE_FUNCTIONS(F)                                                                  \
    F(pa_channel_map_init_auto)                                                                    \
    F(pa_context_connect)                                                                          \
    F(pa_context_disconnect)                                                                       \
    F(pa_context_get_state)                                                                        \
    F(pa_context_new)                                                                              \
    F(pa_context_set_state_callback)                                                               \
    F(pa_context_unref)                                                                            \
    F(pa_frame_size)                                                                               \
    F(pa_gettimeofday)                                                                             \
    F(pa_operation_cancel)                                                                         \
    F(pa_operation_unref)                                                                          \
    F(pa_sample_spec_valid)                                                                        \
    F(pa_stream_connect_playback)                                                                  \
    F(pa_stream_connect_record)                                                                    \
    F(pa_stream_disconnect)                                                                        \
    F(pa_stream_drain)                                                                             \
    F(pa_stream_drop)                                                                              \
    F(pa_stream_get_buffer_attr)                                                                   \
    F(pa_stream_get_state)                                                                         \
    F(pa_stream_get_time)                                                                          \
    F(pa_stream_new)                                                                               \
    F(pa_stream_peek)                                                                              \
    F(pa_stream_readable_size)                                                                     \
    F(pa_stream_set_buffer_attr)                                                                   \
    F(pa_stream_set_read_callback)                                                                 \
    F(pa_stream_set_state_callback)                                                                \
    F(pa_stream_set_write_callback)                                                                \
    F(pa_stream_unref)                                                                             \
    F(pa_stream_update_timing_info)                                                                \
    F(pa_stream_writable_size)                                                                     \
    F(pa_stream_write)                                                                             \
    F(pa_threaded_mainloop_free)                                                                   \
    F(pa_threaded_mainloop_get_api)                                                                \
    F(pa_threaded_mainloop_in_thread)                                                              \
    F(pa_threaded_mainloop_lock)                                                                   \
    F(pa_threaded_mainloop_new)                                                                    \
    F(pa_threaded_mainloop_set_name)                                                               \
    F(pa_threaded_mainloop_start)                                                                  \
    F(pa_threaded_mainloop_stop)                                                                   \
    F(pa_threaded_mainloop_unlock)                                                                 \
    F(pa_timeval_add)                                                                              \
    F(pa_usec_to_bytes)

// libpulse, loaded at the first play or recording. Linked into the program, it and what it
// needs (D-Bus, systemd's library, libsndfile and its codecs, X11's) would be loaded at every
// start, before the first paint.
struct PulseLibrary {
// The argument names a member: it cannot be put in parentheses.
#define PRUVEL_PULSE_POINTER(name)                                                                 \
    decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    // Expands to one function-pointer member for each name in PRUVEL_PULSE_FUNCTIONS, typed by
    // decltype of libpulse's own declaration and null until loaded. For example, the entry
    // pa_stream_write becomes "decltype(&::pa_stream_write) pa_stream_write = nullptr;", so calls
    // through pulse().pa_stream_write are checked against the real signature. load() in
    // pulselibrary.cpp walks the same list, passing each member and its name as a string to
    // lib.resolve, and hands the struct out only when lib.complete() holds. Adding a libpulse
    // function to the list therefore adds both its member and its lookup; a name used by the sound
    // engine but left off the list will not compile.
    PRUVEL_PULSE_FUNCTIONS(PRUVEL_PULSE_POINTER)
#undef PRUVEL_PULSE_POINTER
};

// Null when libpulse cannot be loaded: there is then no sound, as with no server.
const PulseLibrary *pulseLibrary();

} // namespace pruvel
