#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stops what start-pulse.sh DIR started, and only that: the processes named in its pid files.
set -u
dir=${1:?usage: stop-pulse.sh DIR}

. "$(dirname "$0")/end-process.sh"

end "$dir/pacat.pid" pacat
end "$dir/runtime/pulse/pid" pulseaudio
exit 0
