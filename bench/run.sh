#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window against a bare Qt Widgets window of the same size (801x601) and against a window
# of as many plain widgets of the same kinds in the same fonts (no sound, SVG or icon), side by
# side in one run: start-up to the first painted window, idle CPU over 30 s with an exercise
# open and the 200 ms timer running, and peak resident memory; then click-to-sound latency
# against paplay (bench/latency.sh) and the sound engine against paplay, parec and a capture
# stream of its own (bench/sound.sh); the results view on 10,000 records against a loop that
# only reads and parses them (bench/results.cpp); the draft voice's click to a playable take
# against text2wave run by hand (bench/voice.cpp). Prints a table with the ratios and the goals.
# Usage: bench/run.sh. Builds its harnesses into $PRUVEL_BUILD_DIR (default build). Runs under
# Xvfb when it is installed (PRUVEL_BENCH_PLATFORM=offscreen to skip it); the idle span is
# PRUVEL_BENCH_IDLE_SECONDS (default 30) and start-up takes PRUVEL_BENCH_ROUNDS rounds (9).
set -euo pipefail
cd "$(dirname "$0")/.."
platform=${PRUVEL_BENCH_PLATFORM:-xcb}
if [[ $platform == xcb && -z ${PRUVEL_BENCH_IN_XVFB:-} ]]; then
    if command -v xvfb-run >/dev/null; then
        PRUVEL_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
    fi
    platform=offscreen
fi
export QT_QPA_PLATFORM=$platform

build=$(realpath -m "${PRUVEL_BUILD_DIR:-build}")
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "${PRUVEL_JOBS:-$(nproc)}" \
    --target pruvel-bench-window pruvel-bench-bare pruvel-bench-plain >/dev/null
ours=$build/bench/pruvel-bench-window
bare=$build/bench/pruvel-bench-bare
plain=$build/bench/pruvel-bench-plain
rounds=${PRUVEL_BENCH_ROUNDS:-9}
idle=${PRUVEL_BENCH_IDLE_SECONDS:-30}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

field() { sed -n "s/.*\b$1=\([0-9-]*\).*/\1/p" <<<"$2"; }
median() { sort -n | awk '{a[NR]=$1} END {print ((NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Microseconds from launching the binary to its first painted window, and its peak memory
# by then (KiB).
startup() {
    local t0 out
    t0=${EPOCHREALTIME/./}
    out=$("$1" startup)
    echo "$(( $(field painted_us "$out") - t0 )) $(field hwm_kib "$out")"
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n1), $(nproc) cores; platform $platform"
echo "start-up: $rounds rounds each, alternating, after one unmeasured round each"
startup "$ours" >/dev/null
startup "$bare" >/dev/null
startup "$plain" >/dev/null
ours_up=() bare_up=() plain_up=()
for ((i = 0; i < rounds; i++)); do
    ours_up+=("$(startup "$ours")")
    bare_up+=("$(startup "$bare")")
    plain_up+=("$(startup "$plain")")
done
column() { printf '%s\n' "${@:2}" | cut -d' ' -f"$1" | median; }
ours_start=$(column 1 "${ours_up[@]}")
bare_start=$(column 1 "${bare_up[@]}")
plain_start=$(column 1 "${plain_up[@]}")
ours_up_hwm=$(column 2 "${ours_up[@]}")
plain_up_hwm=$(column 2 "${plain_up[@]}")

echo "idle: ${idle}s, both at once"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$ours" idle "$idle" >"$tmp/ours" &
p1=$!
"$bare" idle "$idle" >"$tmp/bare" &
p2=$!
wait $p1 $p2
ours_idle=$(<"$tmp/ours")
bare_idle=$(<"$tmp/bare")

# Percent of one core, from CPU and wall microseconds.
core_pct() { awk -v c="$1" -v w="$2" 'BEGIN {printf "%.4f", 100 * c / w}'; }
ours_cpu=$(core_pct "$(field cpu_us "$ours_idle")" "$(field wall_us "$ours_idle")")
bare_cpu=$(core_pct "$(field cpu_us "$bare_idle")" "$(field wall_us "$bare_idle")")
ours_hwm=$(field hwm_kib "$ours_idle")
bare_hwm=$(field hwm_kib "$bare_idle")

latency_ours="" latency_paplay=""
if [[ -x bench/latency.sh ]]; then
    echo "click-to-sound latency: bench/latency.sh"
    if out=$(PRUVEL_BUILD_DIR=$build bench/latency.sh 2>&1); then
        echo "$out" | sed 's/^/  | /'
        latency_ours=$(sed -n 's/.*MMControl play: *\([0-9.]*\) ms.*/\1/p' <<<"$out")
        latency_paplay=$(sed -n 's/.*paplay: *\([0-9.]*\) ms.*/\1/p' <<<"$out")
    else
        echo "$out" | tail -n 5 | sed 's/^/  | /'
        echo "  bench/latency.sh failed"
    fi
fi

sound=""
if [[ -x bench/sound.sh ]]; then
    echo "sound engine: bench/sound.sh"
    if out=$(PRUVEL_BUILD_DIR=$build bench/sound.sh 2>&1); then
        sound=$out
    else
        echo "$out" | tail -n 5 | sed 's/^/  | /'
        echo "  bench/sound.sh failed"
    fi
fi
echo "results view: 10,000 records, bench/results.cpp"
cmake --build "$build" --parallel "${PRUVEL_JOBS:-$(nproc)}" --target pruvel-bench-results >/dev/null
results=$("$build/bench/pruvel-bench-results" 10000 5 2>/dev/null | tail -n 1)
echo "  | $results"
decimal() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$results"; }
voice=""
if command -v text2wave >/dev/null; then
    echo "draft voice: click to a playable take vs text2wave by hand, bench/voice.cpp"
    cmake --build "$build" --parallel "${PRUVEL_JOBS:-$(nproc)}" --target pruvel-bench-voice >/dev/null
    voice=$(QT_QPA_PLATFORM=offscreen "$build/bench/pruvel-bench-voice" 5 2>/dev/null | tail -n 1)
    echo "  | $voice"
fi
voice_decimal() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$voice"; }

# "ours anchor" of a figure bench/sound.sh printed.
sound_pair() { sed -n "s/^$1 //p" <<<"$sound"; }
pair_row() { # label key unit kind goal
    local p
    p=$(sound_pair "$2")
    row "$1" "${p%% *}" "${p##* }" "$3" "$4" "$5"
}

misses=0
row() { # figure ours bare unit kind(ratio|diff) goal
    awk -v f="$1" -v a="$2" -v b="$3" -v u="$4" -v k="$5" -v g="$6" 'BEGIN {
        if (a == "" || b == "") { printf "%-30s %12s %12s %9s %8s  %s\n", f, "-", "-", "-", g, "not measured"; exit 2 }
        v = (k == "ratio") ? (b > 0 ? a / b : 0) : a - b
        pass = (k == "ratio") ? v <= g : v < g
        printf "%-30s %10.3f%-2s %10.3f%-2s %9.3f %8s  %s\n", f, a, u, b, u, v,
               (k == "ratio" ? "<= " : "< +") g, pass ? "pass" : "MISS"
        exit pass ? 0 : 1 }' || misses=$((misses + 1))
}
echo
printf "%-30s %12s %12s %9s %8s  %s\n" figure ours bare ratio goal result
row "start-up to first paint (ms)" "$(awk -v x="$ours_start" 'BEGIN{print x/1000}')" \
    "$(awk -v x="$bare_start" 'BEGIN{print x/1000}')" "" ratio 1.3
row "first paint vs plain widgets" "$(awk -v x="$ours_start" 'BEGIN{print x/1000}')" \
    "$(awk -v x="$plain_start" 'BEGIN{print x/1000}')" "" ratio 1.05
row "peak RSS at paint vs plain" "$(awk -v x="$ours_up_hwm" 'BEGIN{print x/1024}')" \
    "$(awk -v x="$plain_up_hwm" 'BEGIN{print x/1024}')" "" ratio 1.05
row "idle CPU (% of one core)" "$ours_cpu" "$bare_cpu" "" diff 0.1
row "peak RSS (MiB)" "$(awk -v x="$ours_hwm" 'BEGIN{print x/1024}')" \
    "$(awk -v x="$bare_hwm" 'BEGIN{print x/1024}')" "" ratio 1.3
if [[ -n $latency_ours ]]; then
    printf "%-30s %10.1f%-2s %10.1f%-2s %9.2f %8s  %s\n" "click-to-sound (ms, vs paplay)" \
        "$latency_ours" "" "$latency_paplay" "" \
        "$(awk -v a="$latency_ours" -v b="$latency_paplay" 'BEGIN{print (b > 0 ? a / b : 0)}')" "-" "reported"
else
    printf "%-30s %12s %12s %9s %8s  %s\n" "click-to-sound (ms, vs paplay)" - - - - "not measured"
fi
if [[ -n $sound ]]; then
    pair_row "CPU playing (% core, paplay)" cpu_play "" ratio 1.2
    pair_row "CPU recording (% core, parec)" cpu_record "" ratio 1.2
    pair_row "record to 1st frame (ms)" record_latency "" ratio 1.5
    pair_row "listen 10 min vs 1 s (ms)" listen_latency "" diff 2
    pair_row "longest loop stall (ms, 16)" event_loop_stall "" ratio 1
    pair_row "loop stall, 8-ch Vorbis (ms)" event_loop_stall_vorbis "" ratio 1
    pair_row "engine peak MiB vs paplay" memory_play "" ratio 1.5
    p=$(sound_pair memory_whole)
    printf "%-30s %10.3f%-2s %10.3f%-2s %9.3f %8s  %s\n" "whole process MiB vs paplay" \
        "${p%% *}" "" "${p##* }" "" "$(awk -v a="${p%% *}" -v b="${p##* }" 'BEGIN{print a / b}')" "-" "reported"
    p=$(sound_pair memory_decoder)
    printf "%-30s %10.3f%-2s %10.3f%-2s %9.3f %8s  %s\n" "decoder process MiB vs paplay" \
        "${p%% *}" "" "${p##* }" "" "$(awk -v a="${p%% *}" -v b="${p##* }" 'BEGIN{print a / b}')" "-" "reported"
else
    printf "%-30s %12s %12s %9s %8s  %s\n" "sound engine" - - - - "not measured"
fi
row "results view, 10,000 (ms)" "$(decimal view_ms)" "$(decimal anchor_ms)" "" ratio 1.3
row "its longest loop stall (ms, 16)" "$(decimal stall_ms)" 16 "" ratio 1
row "draft voice vs text2wave (ms)" "$(voice_decimal click_ms)" "$(voice_decimal anchor_ms)" "" ratio 1.2
row "its longest loop stall (ms, 16)" "$(voice_decimal stall_ms)" 16 "" ratio 1
echo "(the ratio column of idle CPU and listen is the difference ours - anchor; the"
echo " stall's anchor is its 16 ms goal; the engine's memory is the growth of the playing"
echo " process's peak, the whole process's includes Qt's widgets; the playing CPU includes"
echo " the decoder process's)"
exit $((misses > 0))
