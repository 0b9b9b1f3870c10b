// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <zip.h>

namespace pruvel
{

// The libzip functions the packages use.
#define PRUVEL_ZIP_FUNCTIONS(F)                                                                    \
    F(zip_close)                                                                                   \
    F(zip_discard)                                                                                 \
    F(zip_error_code_system)                                                                       \
    F(zip_error_code_zip)                                                                          \
    F(zip_error_fini)                                                                              \
    F(zip_error_init)                                                                              \
    F(zip_error_init_with_code)                                                                    \
    F(zip_error_system_type)                                                                       \
    F(zip_fclose)                                                                                  \
    F(zip_file_add)                                                                                \
    F(zip_file_get_external_attributes)                                                            \
    F(zip_fopen_index)                                                                             \
    F(zip_fread)                                                                                   \
    F(zip_get_error)                                                                               \
    F(zip_get_num_entries)                                                                         \
    F(zip_open)                                                                                    \
    F(zip_open_from_source)                                                                        \
    F(zip_set_file_compression)                                                                    \
    F(zip_source_buffer_create)                                                                    \
    F(zip_source_file)                                                                             \
    F(zip_source_free)                                                                             \
    F(zip_stat_index)                                                                              \
    F(zip_stat_init)

// libzip, loaded the first time a package is opened or written. Linked into the program, it and
// the cryptography library it needs would be loaded at every start, before the first paint,
// though most runs never see a package.
struct ZipLibrary {
#define PRUVEL_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    PRUVEL_ZIP_FUNCTIONS(PRUVEL_ZIP_POINTER)
#undef PRUVEL_ZIP_POINTER
};

// Null when libzip cannot be loaded.
const ZipLibrary *zipLibrary();

// Why packages cannot be used without it, in Catalan.
QString zipLibraryMissingReason();

} // namespace pruvel
