#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stops what start-pipewire.sh DIR started, and only that: the processes named in its pid files.
set -u
dir=${1:?usage: stop-pipewire.sh DIR}

. "$(dirname "$0")/end-process.sh"

end "$dir/pipewire-pulse.pid" pipewire-pulse
end "$dir/wireplumber.pid" wireplumber
end "$dir/pipewire.pid" pipewire
end "$dir/dbus.pid" dbus-daemon
exit 0
