#!/usr/bin/env bash
# Runs every benchmark of a build and prints one table: each figure as a
# ratio to its floor (what the emulator's timing model alone needs) where it
# has one, else beside its goal, else as it is. Run it on a quiet machine.
#
#   bench/run-all.sh [BUILD_DIR]          (default: build)
#
# The benchmarks' own readable output goes to BUILD_DIR/bench/run-all.log.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
log="$BUILD/bench/run-all.log"
: > "$log"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT

run() {
    local exe
    exe=$(ls "$BUILD"/bench/*/"$1" 2>/dev/null | head -n 1); shift
    [ -n "$exe" ] || exe="(missing)"
    if [ ! -x "$exe" ]; then
        echo "(not built: a benchmark is missing from $BUILD/bench)" >&2
        return
    fi
    echo "== $(basename "$exe") $*" >> "$log"
    "$exe" "$@" 2>&1 | tee -a "$log" | grep '^FIGURE' >> "$figures"
}

run send_command_bench
run mouse_bench
run keyboard_bench
run firmware_bench
run skin_bench
run page_bench
run slider_drag_bench
for b in "$BUILD"/bench/*/; do
    name=$(basename "$b")
    case "$name" in send_command|mouse_bench|keyboard_bench|firmware_bench|skin_bench|page_bench|slider_drag_bench|startup_bench|CMakeFiles) continue ;; esac
    [ -x "$b/$name" ] && run "$name"
done
run startup_bench

awk -F'\t' '
BEGIN { printf "| %-58s | %12s | %18s | %9s |\n", "figure", "value", "floor / goal", "ratio";
        printf "|%s|%s|%s|%s|\n", "------------------------------------------------------------", "--------------", "--------------------", "-----------" }
{
    name=$2; value=$3; unit=$4; kind=$5; ref=$6
    v = sprintf("%.3f %s", value, unit)
    if (kind == "floor" && ref > 0) { r = sprintf("%.3f", value / ref); f = sprintf("floor %.3f", ref) }
    else if (kind == "goal") { r = (value <= ref) ? "within" : "OVER"; f = sprintf("goal %.0f", ref) }
    else { r = "-"; f = "-" }
    printf "| %-58s | %12s | %18s | %9s |\n", name, v, f, r
}' "$figures"
echo
echo "(readable output: $log)"
