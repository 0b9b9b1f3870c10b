#!/usr/bin/env bash
# The window against a bare Qt Widgets window of the same size (801x601), side by side in one
# run: start-up to the first painted window, idle CPU over 30 s with an exercise open and the
# 200 ms timer running, and peak resident memory; then click-to-sound latency against paplay
# (bench/latency.sh). Prints a table with the ratios and the goals.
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
    --target pruvel-bench-window pruvel-bench-bare >/dev/null
ours=$build/bench/pruvel-bench-window
bare=$build/bench/pruvel-bench-bare
rounds=${PRUVEL_BENCH_ROUNDS:-9}
idle=${PRUVEL_BENCH_IDLE_SECONDS:-30}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

field() { sed -n "s/.*\b$1=\([0-9-]*\).*/\1/p" <<<"$2"; }
median() { sort -n | awk '{a[NR]=$1} END {print ((NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Microseconds from launching the binary to its first painted window.
startup() {
    local t0 out
    t0=${EPOCHREALTIME/./}
    out=$("$1" startup)
    echo $(( $(field painted_us "$out") - t0 ))
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n1), $(nproc) cores; platform $platform"
echo "start-up: $rounds rounds each, alternating, after one unmeasured round each"
startup "$ours" >/dev/null
startup "$bare" >/dev/null
ours_up=() bare_up=()
for ((i = 0; i < rounds; i++)); do
    ours_up+=("$(startup "$ours")")
    bare_up+=("$(startup "$bare")")
done
ours_start=$(printf '%s\n' "${ours_up[@]}" | median)
bare_start=$(printf '%s\n' "${bare_up[@]}" | median)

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
echo "(the ratio column of idle CPU is the difference ours - bare, in points)"
exit $((misses > 0))
