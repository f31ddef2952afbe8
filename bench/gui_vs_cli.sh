#!/usr/bin/env bash
# The wizard's picture search against `qvx carve` on the same image, both with the Thorough pass
# and thumbnails, from a warm page cache: the wizard driven offscreen by qvx-gui-drive (choose
# the image, Next, Next, wait for the completion notice), the CLI as a user runs it. The goal
# compares the wizard's search, from Next to the completion notice, with the CLI's whole run
# (goal: at most 1.20); the wizard's whole process, window start-up included, is shown beside.
# The two run alternately and each wizard run is compared with the CLI run just before it, so a
# machine that gets busier or quieter favours neither.
#
#   bench/gui_vs_cli.sh [BUILD_DIR] [IMAGE]     (default build, the demo card; RUNS=15)
set -euo pipefail
build=${1:-build}
image=${2:-$build/demo/demo-card.img}
runs=${RUNS:-15}
cmake --build "$build" --target qvx qvx-gui-drive >/dev/null
[[ -f "$image" ]] || cmake --build "$build" --target demo_image >/dev/null
"$build/bin/qvx" carve --help >/dev/null 2>&1 || { echo "gui_vs_cli: this qvx has no carve command" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

cli=("$build/bin/qvx" carve --thorough "$image")
gui=("$build/bin/qvx-gui-drive" search "$image")
# "wall cpu" in seconds for one run of the command given, then what it printed about its search
# ("search: S s from Next ...": the wizard's S; nothing for the CLI).
measure() {
    local TIMEFORMAT='%3R %3U %3S' timing out="$dir/out"
    timing=$({ time "$@" >"$out" 2>/dev/null; } 2>&1)
    awk '{ printf "%s %.3f ", $1, $2 + $3 }' <<<"$timing"
    sed -n 's/^search: \([0-9.]*\) s.*/\1/p' "$out"
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"${cli[@]}" >/dev/null 2>&1 && "${gui[@]}" >/dev/null 2>&1  # warm the cache and both programs
echo "wizard alone: $("${gui[@]}" 2>/dev/null)"
pairs=$(for ((i = 0; i < runs; i++)); do echo "$(measure "${cli[@]}")$(measure "${gui[@]}")"; done)

python3 - "$runs" <<PY
import statistics, sys
# Each row: cli-wall cli-cpu wizard-wall wizard-cpu wizard-search.
rows = [list(map(float, line.split())) for line in """$pairs""".strip().splitlines()]
cli_wall, cli_cpu, gui_wall, gui_cpu, gui_search = (
    statistics.median(r[i] for r in rows) for i in range(5))
print(f"{sys.argv[1]} alternating runs each (medians), image $image")
print(f"qvx carve --thorough          {cli_wall:.3f} s  cpu {cli_cpu:.3f} s")
print(f"wizard, Next to notice        {gui_search:.3f} s")
print(f"wizard, whole process         {gui_wall:.3f} s  cpu {gui_cpu:.3f} s")
search = statistics.median(r[4] / r[0] for r in rows)
whole = statistics.median(r[2] / r[0] for r in rows)
print(f"ratio wizard search / cli: {search:.3f}  (goal <= 1.20); whole process / cli: {whole:.3f}")
PY
