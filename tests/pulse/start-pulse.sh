#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a private PulseAudio daemon for the real-sound tests and the latency benchmark:
#   - a null sink ($PRUVEL_PULSE_SINK, default pruvel_sink) as the only output;
#   - a source that hears what the sink plays ($PRUVEL_PULSE_SOURCE, default pruvel_mic), as
#     the only input and the default one;
#   - a silent low-latency stream into the sink, because an idle null sink renders in blocks
#     of up to two seconds.
# Usage: start-pulse.sh DIR. Clients reach it with XDG_RUNTIME_DIR=DIR/runtime and
# PULSE_SERVER=unix:DIR/runtime/pulse/native. When no daemon can be started this exits 0 so
# the tests can skip, except under CI, where it fails.
set -u
dir=${1:?usage: start-pulse.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
sink=${PRUVEL_PULSE_SINK:-pruvel_sink}
source=${PRUVEL_PULSE_SOURCE:-pruvel_mic}

unavailable() {
    echo "start-pulse: $*" >&2
    if [[ -n ${CI:-} ]]; then
        exit 1
    fi
    echo "start-pulse: no sound server; the real-sound tests will skip" >&2
    exit 0
}

"$here/stop-pulse.sh" "$dir"
mkdir -p "$dir/runtime" "$dir/home"
chmod 700 "$dir/runtime"
export XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home
export PULSE_SERVER=unix:$dir/runtime/pulse/native
unset PULSE_RUNTIME_PATH PULSE_SINK PULSE_SOURCE

command -v pulseaudio >/dev/null || unavailable "pulseaudio is not installed"
args=(--daemonize=yes --exit-idle-time=-1 -n --log-target="file:$dir/pulse.log"
      --load="module-null-sink sink_name=$sink"
      --load="module-native-protocol-unix auth-anonymous=1")
# As root the daemon runs only when told it is not the system-wide one.
[[ $(id -u) -eq 0 ]] && args+=(--system=false)
pulseaudio "${args[@]}" </dev/null >/dev/null 2>&1 || unavailable "pulseaudio did not start (see $dir/pulse.log)"

for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
pactl info >/dev/null 2>&1 || unavailable "pulseaudio does not answer (see $dir/pulse.log)"

pactl load-module module-remap-source "master=$sink.monitor" "source_name=$source" >/dev/null ||
    unavailable "cannot make the $source source"
pactl set-default-sink "$sink" && pactl set-default-source "$source" ||
    unavailable "cannot set the default devices"

setsid pacat -p --latency-msec=10 --raw -d "$sink" /dev/zero </dev/null >/dev/null 2>&1 &
echo $! >"$dir/pacat.pid"
for _ in $(seq 50); do
    [[ -n $(pactl list short sink-inputs) ]] && exit 0
    sleep 0.1
done
unavailable "the silent stream did not start"
