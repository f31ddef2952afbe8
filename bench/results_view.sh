#!/bin/sh
# The results page's file list and folder tree with big folders and trees.
#
# 1. A FAT32 image with a folder of FILES files: the wizard's road (Standard Search, the
#    folder's rows, the file list shown) against `qvx files` listing the same volume; goal:
#    within 1.2 x, no event-loop turn of 100 ms or more.
# 2. The same folder's rows from memory: the list and its sorts against the listing alone.
# 3. FOLDERS folders in the folder tree: memory per folder against plain QStandardItems.
# 4. Saving the image's files from the wizard (Standard Search, the root checked, Save, to the
#    summary) against `qvx recover` of the same volume; goal: within 1.2 x. The two run
#    alternately, each wizard run compared with the CLI run just before it.
#
# Usage: bench/results_view.sh [BUILD_DIR] [FILES] [FOLDERS]   (default build, 20000, 100000;
#        RUNS=7 saving runs)
# Needs hyperfine, mkfs.fat and python3.
set -eu
build=${1:-build}
files=${2:-20000}
folders=${3:-100000}
here=$(dirname "$0")
cmake --build "$build" --target results_view_bench qvx >/dev/null
bin="$build/bin/results_view_bench"
work="$build/bench"
image="$work/folder-$files.img"
mkdir -p "$work"
[ -f "$image" ] || python3 "$here/fat32_folder_image.py" "$image" "$files"
sectors=$(($(stat -c %s "$image") / 512))

hyperfine --warmup 1 --runs 7 --style basic --export-json "$work/results-view-cli.json" \
    --command-name "qvx files" \
    "'$build/bin/qvx' files '$image' --start 0 --end $sectors --fs FAT32 >/dev/null" >&2
cli=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"] * 1000)' \
    "$work/results-view-cli.json")
runs=""
for _ in 1 2 3 4 5 6 7; do
    line=$(QT_QPA_PLATFORM=offscreen "$bin" volume "$image" 2>/dev/null)
    runs="$runs$line
"
done
printf '%s' "$runs" | tail -n 1
printf '%s' "$runs" | python3 -c '
import re, statistics, sys
cli = float(sys.argv[1])
lines = sys.stdin.read().split("\n")
shown = [float(re.search(r"shown in ([0-9.]+)", l).group(1)) for l in lines if "shown in" in l]
turns = [int(re.search(r"turn ([0-9]+)", l).group(1)) for l in lines if "turn" in l]
m = statistics.median(shown)
print(f"wizard road {m:.1f} ms (median of {len(shown)}) against qvx files {cli:.1f} ms: "
      f"ratio {m / cli:.2f} (goal <= 1.2); longest event-loop turn {max(turns)} ms (goal < 100)")
' "$cli"

QT_QPA_PLATFORM=offscreen "$bin" list "$files" 2>/dev/null
tree=$(QT_QPA_PLATFORM=offscreen "$bin" tree "$folders" 2>/dev/null)
plain=$(QT_QPA_PLATFORM=offscreen "$bin" plain "$folders" 2>/dev/null)
echo "$tree"
echo "$plain"
per() { echo "$1" | sed -n 's/.*: \([0-9.]*\) bytes per folder.*/\1/p'; }
awk -v t="$(per "$tree")" -v p="$(per "$plain")" 'BEGIN {
    printf "memory per folder, model / plain items: %.2f\n", t / p }'

saved="$work/saved"
RUNS=${RUNS:-7} python3 - "$build/bin/qvx" "$bin" "$image" "$sectors" "$saved" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
qvx, bench, image, sectors, saved = sys.argv[1:]
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
def fresh():
    shutil.rmtree(saved, ignore_errors=True)
def cli():
    fresh()
    start = time.perf_counter()
    subprocess.run([qvx, "recover", image, "--start", "0", "--end", sectors, "--fs", "FAT32",
                    "--out", saved], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000
def wizard():
    fresh()
    out = subprocess.run([bench, "save", os.path.abspath(image), os.path.abspath(saved)],
                         check=True, env=env, capture_output=True, text=True).stdout
    numbers = re.search(r"saving ([0-9.]+) ms, Next to summary ([0-9.]+) ms, "
                        r"longest event-loop turn ([0-9]+) ms", out)
    return out.strip(), [float(n) for n in numbers.groups()]
cli(); wizard()  # warm the page cache and both programs
rows = []
for _ in range(int(os.environ["RUNS"])):
    c = cli()
    line, (saving, whole, turn) = wizard()
    rows.append((c, saving, whole, turn))
print(line)
med = lambda i: statistics.median(r[i] for r in rows)
print(f"saving {len(rows)} alternating runs (medians): qvx recover {med(0):.1f} ms; wizard "
      f"Next to summary {med(2):.1f} ms (saving alone {med(1):.1f} ms); ratio "
      f"{statistics.median(r[2] / r[0] for r in rows):.2f} (goal <= 1.2); longest event-loop "
      f"turn {max(r[3] for r in rows):.0f} ms")
fresh()
PY
