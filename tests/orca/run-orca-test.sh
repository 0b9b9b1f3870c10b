#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The screen-reader test: Pruvel under Orca, on a virtual X display with a session bus and an
# accessibility bus of its own, and a speech-dispatcher that speaks to no sound card.
# Usage: run-orca-test.sh PRUVEL SAMPLE_DIR WORK_DIR
# Exits 77 (skipped) where Orca cannot run, except on CI, where that is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pruvel=$1 sample=$2 work=$3

missing=()
for tool in orca xdotool xvfb-run dbus-run-session speech-dispatcher; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi, speechd' 2>/dev/null || missing+=("python3-pyatspi python3-speechd")
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Orca cannot run here: missing ${missing[*]} (scripts/deps installs them)"
    [[ ${CI:-} == true ]] && exit 1
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/home/.config/speech-dispatcher" "$work/runtime" "$work/orca-prefs"
chmod 700 "$work/runtime"
cp "$here/speechd.conf" "$work/home/.config/speech-dispatcher/speechd.conf"
# Everything the screen reader, the speech server and the program keep goes under $work.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
# A sound server, where the test is given one (CTest's "pulse" fixture), lets the teacher record.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS SPEECHD_ADDRESS
# Under the sanitizers: libxkbcommon-x11 copies the X server's names with strndup() from buffers
# that hold no NUL, which strndup() allows but strict_string_checks reports.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
    export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
fi
# The whole run is bounded, whatever hangs.
exec timeout --kill-after=10 420 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    dbus-run-session -- /usr/bin/python3 "$here/orcadrive.py" "$pruvel" "$sample" "$work"
