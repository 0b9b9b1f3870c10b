#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a private PipeWire server with its PulseAudio server (pipewire-pulse) and session
# manager (WirePlumber) for the real-sound tests, so that they also run against the server a
# Debian desktop has by default:
#   - a null sink ($PRUVEL_PULSE_SINK, default pruvel_sink) as the only output;
#   - a source that hears what the sink plays ($PRUVEL_PULSE_SOURCE, default pruvel_mic), as
#     the only input and the default one;
#   - a session bus of its own, which WirePlumber needs.
# Usage: start-pipewire.sh DIR. Clients reach it as they reach start-pulse.sh's daemon, with
# XDG_RUNTIME_DIR=DIR/runtime and PULSE_SERVER=unix:DIR/runtime/pulse/native. When no server
# can be started this exits 0 so the tests can skip, except under CI, where it fails.
set -u
dir=${1:?usage: start-pipewire.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
sink=${PRUVEL_PULSE_SINK:-pruvel_sink}
source=${PRUVEL_PULSE_SOURCE:-pruvel_mic}

unavailable() {
    echo "start-pipewire: $*" >&2
    if [[ -n ${CI:-} ]]; then
        exit 1
    fi
    echo "start-pipewire: no PipeWire server; the real-sound tests against it will skip" >&2
    exit 0
}

"$here/stop-pipewire.sh" "$dir"
rm -rf "$dir/runtime"
mkdir -p "$dir/runtime" "$dir/home" "$dir/config/pipewire/pipewire.conf.d"
chmod 700 "$dir/runtime"
export XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home XDG_CONFIG_HOME=$dir/config
export PULSE_SERVER=unix:$dir/runtime/pulse/native
unset PULSE_RUNTIME_PATH PULSE_SINK PULSE_SOURCE PULSE_LATENCY_MSEC PIPEWIRE_REMOTE

for program in pipewire pipewire-pulse wireplumber dbus-daemon pactl; do
    command -v "$program" >/dev/null || unavailable "$program is not installed"
done

# The sink is made by the server itself: a null sink that keeps its own clock.
cat >"$dir/config/pipewire/pipewire.conf.d/pruvel-sink.conf" <<CONF
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = $sink
            node.description = "Pruvel test sink"
            media.class      = Audio/Sink
            object.linger    = true
            audio.position   = [ FL FR ]
        }
    }
]
CONF

dbus-daemon --session --fork --nopidfile --address="unix:path=$dir/runtime/bus" \
    --print-pid=3 3>"$dir/dbus.pid" || unavailable "no session bus could be started"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/runtime/bus

start() {
    local name=$1
    setsid "$name" </dev/null >"$dir/$name.log" 2>&1 &
    echo $! >"$dir/$name.pid"
}
start pipewire
for _ in $(seq 50); do
    [[ -S $dir/runtime/pipewire-0 ]] && break
    sleep 0.1
done
[[ -S $dir/runtime/pipewire-0 ]] || unavailable "pipewire did not start (see $dir/pipewire.log)"
start wireplumber
start pipewire-pulse

# Ready once the session manager has made the sink the default one.
for _ in $(seq 100); do
    [[ $(pactl get-default-sink 2>/dev/null) == "$sink" ]] && break
    sleep 0.1
done
[[ $(pactl get-default-sink 2>/dev/null) == "$sink" ]] ||
    unavailable "the PipeWire server does not answer with its sink (see $dir/*.log)"

pactl load-module module-remap-source "master=$sink.monitor" "source_name=$source" >/dev/null ||
    unavailable "cannot make the $source source"
for _ in $(seq 50); do
    pactl set-default-source "$source" 2>/dev/null &&
        [[ $(pactl get-default-source 2>/dev/null) == "$source" ]] && exit 0
    sleep 0.1
done
unavailable "cannot make $source the default source"
