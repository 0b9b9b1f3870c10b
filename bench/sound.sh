#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sound engine's figures against their yardsticks, in one interleaved run against a
# private PulseAudio daemon (the real-sound tests' fixture): CPU while playing and recording
# against paplay and parec on the same file, the engine's peak memory while playing a
# 10-minute file against paplay's, record click to first captured frame against a capture
# stream of the bench's own, and listen click to sound for a 10-minute and a 1-second
# sentence through the real window, with the longest stall of its event loop, for a WAV and
# for an 8-channel 192 kHz Ogg Vorbis sentence; and "oK" on a 10-minute take in the real
# window: the longest stall of its event loop (against the goal and against the same window
# idle) and the peak memory it adds against paplay's on that file. The playing CPU includes
# the decoder process's; its peak memory is printed apart.
# Usage: bench/sound.sh; builds into $PRUVEL_BUILD_DIR (default build). Each CPU span is
# PRUVEL_BENCH_SOUND_SECONDS (default 20); latencies take PRUVEL_BENCH_SOUND_ROUNDS (15).
# Prints one "figure ours anchor" line per figure for bench/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${PRUVEL_BUILD_DIR:-build}")
cmake --build "$build" --target pruvel-bench-sound >/dev/null
seconds=${PRUVEL_BENCH_SOUND_SECONDS:-20}
rounds=${PRUVEL_BENCH_SOUND_ROUNDS:-15}
pulse=$build/bench-pulse
tmp=$(mktemp -d)
trap 'tests/pulse/stop-pulse.sh "$pulse"; rm -rf "$tmp"' EXIT
CI=1 tests/pulse/start-pulse.sh "$pulse"
export XDG_RUNTIME_DIR=$pulse/runtime PULSE_SERVER=unix:$pulse/runtime/pulse/native \
    PRUVEL_PULSE_SINK=pruvel_sink QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$tmp/cache
bin=$build/bench/pruvel-bench-sound
field() { sed -n "s/.*\b$1=\([0-9.-]*\).*/\1/p" <<<"$2"; }
pct() { awk -v c="$1" -v w="$2" 'BEGIN {printf "%.3f", 100 * c / w}'; }

"$bin" tone "$tmp/long.wav" 600
"$bin" tone "$tmp/short.wav" 1
"$bin" vorbis "$tmp/costly.ogg" 20

ours=$("$bin" play "$tmp/long.wav" "$seconds")
theirs=$("$bin" spawn "$seconds" paplay -d pruvel_sink "$tmp/long.wav")
echo "cpu_play $(pct "$(field cpu_us "$ours")" "$(field wall_us "$ours")") $(pct "$(field cpu_us "$theirs")" "$(field wall_us "$theirs")")"
grown=$(( $(field hwm_kib "$ours") - $(field hwm_before_kib "$ours") ))
echo "memory_play $(awk -v k="$grown" 'BEGIN{printf "%.2f", k / 1024}') $(awk -v k="$(field hwm_kib "$theirs")" 'BEGIN{printf "%.2f", k / 1024}')"
echo "memory_decoder $(awk -v k="$(field decoder_hwm_kib "$ours")" 'BEGIN{printf "%.2f", k / 1024}') $(awk -v k="$(field hwm_kib "$theirs")" 'BEGIN{printf "%.2f", k / 1024}')"
echo "cpu_play_decoder $(pct "$(field decoder_cpu_us "$ours")" "$(field wall_us "$ours")") $(pct "$(field window_cpu_us "$ours")" "$(field wall_us "$ours")")"
echo "memory_whole $(awk -v k="$(field hwm_kib "$ours")" 'BEGIN{printf "%.2f", k / 1024}') $(awk -v k="$(field hwm_kib "$theirs")" 'BEGIN{printf "%.2f", k / 1024}')"

# "oK" on a 10-minute take of the same file, against paplay's peak for that file.
out=$("$bin" keep "$tmp/long.wav")
echo "keep_stall $(field max_block_ms "$out") 16"
echo "keep_stall_idle $(field max_block_ms "$out") $(field idle_block_ms "$out")"
echo "keep_memory $(awk -v k="$(field grown_kib "$out")" 'BEGIN{printf "%.2f", k / 1024}') $(awk -v k="$(field hwm_kib "$theirs")" 'BEGIN{printf "%.2f", k / 1024}')"
echo "keep_time $(field keep_ms "$out") $(field take_s "$out")"

ours=$("$bin" record "$seconds")
theirs=$("$bin" spawn "$seconds" parec --file-format=wav --rate=44100 --channels=1 "$tmp/parec.wav")
echo "cpu_record $(pct "$(field cpu_us "$ours")" "$(field wall_us "$ours")") $(pct "$(field cpu_us "$theirs")" "$(field wall_us "$theirs")")"

out=$("$bin" reclatency "$rounds")
echo "record_latency $(field ours_ms "$out") $(field anchor_ms "$out")"

out=$("$bin" listen "$rounds" "$tmp/long.wav" "$tmp/short.wav")
echo "listen_latency $(field long_ms "$out") $(field short_ms "$out")"
echo "event_loop_stall $(field max_block_ms "$out") 16"

out=$("$bin" listen "$rounds" "$tmp/costly.ogg" "$tmp/short.wav")
echo "event_loop_stall_vorbis $(field max_block_ms "$out") 16"
