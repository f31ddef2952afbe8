#!/usr/bin/env bash
# The wizard's picture search against `qvx carve` on the same image, both with the Thorough pass
# and thumbnails: the wizard driven offscreen by qvx-gui-drive (choose the image, Next, Next, wait
# for the completion notice), the CLI as a user runs it. Both are timed whole, start-up included,
# by hyperfine from a warm page cache; the wizard's own Next-to-notice time is printed beside.
# Prints the ratio wizard / CLI (goal: at most 1.20).
#
#   bench/gui_vs_cli.sh [BUILD_DIR] [IMAGE]     (default build, the demo card; RUNS=10)
set -euo pipefail
build=${1:-build}
image=${2:-$build/demo/demo-card.img}
runs=${RUNS:-10}
command -v hyperfine >/dev/null || { echo "gui_vs_cli: hyperfine is missing (scripts/install-deps)" >&2; exit 1; }
cmake --build "$build" --target qvx qvx-gui-drive >/dev/null
[[ -f "$image" ]] || cmake --build "$build" --target demo_image >/dev/null
"$build/bin/qvx" carve --help >/dev/null 2>&1 || { echo "gui_vs_cli: this qvx has no carve command" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen
echo "wizard, Next to completion notice: $("$build/bin/qvx-gui-drive" search "$image" 2>/dev/null)"

hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$dir/times.json" \
    --command-name cli "'$build/bin/qvx' carve --thorough '$image'" \
    --command-name wizard "'$build/bin/qvx-gui-drive' search '$image'" >&2

python3 - "$dir/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
for name in ("cli", "wizard"):
    r = results[name]
    print(f"{name:6} fastest {min(r['times']):.3f} s, median {r['median']:.3f} s, "
          f"cpu {r['user'] + r['system']:.3f} s")
cli, gui = results["cli"], results["wizard"]
print(f"ratio wizard/cli: fastest {min(gui['times']) / min(cli['times']):.3f}, "
      f"median {gui['median'] / cli['median']:.3f}  (goal <= 1.20)")
PY
