#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures click-to-sound latency against a private PulseAudio daemon (the real-sound tests'
# fixture). Usage: bench/latency.sh [rounds]; builds into $PRUVEL_BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${PRUVEL_BUILD_DIR:-build}")
cmake --build "$build" --target pruvel-latency-bench
pulse=$build/bench-pulse
trap 'tests/pulse/stop-pulse.sh "$pulse"' EXIT
CI=1 tests/pulse/start-pulse.sh "$pulse"
XDG_RUNTIME_DIR=$pulse/runtime PULSE_SERVER=unix:$pulse/runtime/pulse/native \
    PRUVEL_PULSE_SINK=pruvel_sink QT_QPA_PLATFORM=offscreen \
    "$build/bench/pruvel-latency-bench" "$@"
