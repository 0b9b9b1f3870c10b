# SPDX-License-Identifier: GPL-3.0-or-later
# Debian package for Debian 12: `cpack` in the build directory writes pruvel_<version>_<arch>.deb.
# Library dependencies are found by dpkg-shlibdeps (package dpkg-dev); the rest are the
# run-time pieces the program loads without linking to them.

# The project has no mail address yet; the address says so rather than pointing anywhere.
set(PRUVEL_MAINTAINER "Pruvel project <placeholder-address@pruvel.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# Debian's machine-readable copyright file, where Debian tools look for it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pruvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pruvel)
set(CPACK_PACKAGE_VENDOR Pruvel)
set(CPACK_PACKAGE_CONTACT "${PRUVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PRUVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Pruvel helps school children practise listening to Catalan and writing
down what they hear. An exercise is a title and up to ten recorded
sentences: the child listens to each as often as needed and types it, and a
grade and a closing feedback sentence follow from the helps used. In the
same window the teacher writes the sentences, saves the exercise and
records each sentence's sound.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked: the X11 platform plugin, the fonts the texts are
# drawn with, Qt's Catalan translations for its dialogs and buttons, the Catalan dictionary
# that marks the teacher's misspellings and Hunspell which reads it, libpulse0 through which
# sound goes, libzip4, which reads and writes packages, libsndfile1, which reads and writes
# sound files, and libebur128-1, which measures the loudness of kept takes. (libqt6svg6, which
# also holds the SVG icon plugin, comes in through dpkg-shlibdeps; libsoundtouch1, which slows
# sentences down, is named here as well.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-liberation2, fonts-comic-neue, qt6-translations-l10n, hunspell-ca, libhunspell-1.7-0, libpulse0, libsoundtouch1, libzip4, libsndfile1, libebur128-1")
# Sound goes to the desktop's PulseAudio server (PipeWire provides one too). The teacher's
# draft voice runs Festival's text2wave with its Catalan voice; without them the program tells
# which package to install.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "pulseaudio | pipewire-pulse, qt6-wayland, festival, festvox-ca-ona-hts")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
