#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up to the first painted window counted in instructions (valgrind's callgrind), which
# stay the same from run to run on a busy machine where times do not: the program's window
# against the window of plain widgets and the bare window of bench/run.sh, each split into
# what the dynamic loader does before main() (linking the shared libraries) and the rest.
# Usage: bench/startup-instructions.sh. Needs valgrind; runs offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${PRUVEL_BUILD_DIR:-build}")
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "${PRUVEL_JOBS:-$(nproc)}" \
    --target pruvel-bench-window pruvel-bench-bare pruvel-bench-plain >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$tmp/runtime"

# Prints "total before_main" in instructions.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$1" startup >/dev/null 2>"$tmp/log"
    local total main
    total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/log")
    main=$(callgrind_annotate --inclusive=yes "$tmp/out" 2>/dev/null |
        sed -n 's/^ *\([0-9,]*\) .*__libc_start_main.*/\1/p' | head -n1 | tr -d ,)
    echo "$total $((total - main))"
}

read -r ours ours_link <<<"$(count "$build/bench/pruvel-bench-window")"
read -r plain plain_link <<<"$(count "$build/bench/pruvel-bench-plain")"
read -r bare bare_link <<<"$(count "$build/bench/pruvel-bench-bare")"
m() { awk -v n="$1" 'BEGIN {printf "%.1f M", n / 1e6}'; }
r() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf '%-34s %10s %10s %10s\n' "instructions to first paint" ours plain bare
printf '%-34s %10s %10s %10s\n' "in all" "$(m "$ours")" "$(m "$plain")" "$(m "$bare")"
printf '%-34s %10s %10s %10s\n' "linking before main()" "$(m "$ours_link")" "$(m "$plain_link")" \
    "$(m "$bare_link")"
printf '%-34s %10s %10s %10s\n' "from main() to the first paint" "$(m $((ours - ours_link)))" \
    "$(m $((plain - plain_link)))" "$(m $((bare - bare_link)))"
echo "ratio to plain widgets: $(r "$ours" "$plain") (goal at most 1.05); to the bare window: $(r "$ours" "$bare")"
