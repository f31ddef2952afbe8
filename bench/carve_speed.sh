#!/usr/bin/env bash
# The picture search's speed goals, each against a baseline run in the same script:
#   scan    `qvx carve --thorough --no-thumbnails` (both passes, nothing saved) against `cat`
#           of the same 1 GiB image: goal at most 1.2 x cat's time;
#   save    `qvx carve --thorough --save --no-thumbnails` against `foremost -q` with its
#           picture types (jpg, png, gif, bmp), on the demo card and on the 1 GiB image: goal
#           at least 4 x as fast.
# Warm page cache; the tools write to a folder in /dev/shm (so that the write-back of one run
# does not time the next). Reports wall (median, and the fastest runs: on a machine shared
# with other work the fastest run is the one least disturbed) and processor (user + system)
# time ratios.
# QVX_BASELINE=path/to/another/qvx adds that build's ratios (an older commit: before and after).
#
# usage: bench/carve_speed.sh [BUILD]   (needs hyperfine, foremost, python3; RUNS, default 5)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${RUNS:-5}
work="$build/bench"
big="$work/carve-scan.img"
card="$build/demo/demo-card.img"
for tool in hyperfine foremost python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps" >&2; exit 1; }
done
cmake --build "$build" --target qvx qvx-demo-pictures demo_image >/dev/null
mkdir -p "$work"
if [[ ! -f "$big" ]]; then
    echo "carve_speed: making the 1 GiB image (once)" >&2
    "$build/bin/qvx-demo-pictures" bench-image "$big" "$work/carve-scan-key.tsv" \
        --pictures 250 --bytes $((1 << 30)) --seed 1 >&2
fi
out=$(mktemp -d "${TMPDIR:-/dev/shm}/qvx-carve-speed.XXXXXX")
trap 'rm -rf "$out"' EXIT

declare -a builds=("qvx=$build/bin/qvx")
[[ -n ${QVX_BASELINE:-} ]] && builds+=("baseline=$QVX_BASELINE")

# hyperfine over the given name=command pairs; the JSON lands in $work/carve-speed-$1.json.
measure() {
    local label=$1
    shift
    local -a args=()
    for pair in "$@"; do
        args+=(--command-name "${pair%%=*}" "${pair#*=}")
    done
    hyperfine --warmup 1 --runs "$runs" --style none \
        --prepare "rm -rf '$out/save' && mkdir -p '$out/save'" \
        --export-json "$work/carve-speed-$label.json" "${args[@]}" >/dev/null
}

cat "$big" "$card" >/dev/null  # warm the page cache
scan=(cat="cat '$big'")
for b in "${builds[@]}"; do
    scan+=("${b%%=*}=${b#*=} carve '$big' --thorough --no-thumbnails")
done
measure scan "${scan[@]}"
for image in card big; do
    path=$card
    [[ $image == big ]] && path=$big
    save=(foremost="foremost -q -t jpg,png,gif,bmp -i '$path' -o '$out/save'")
    for b in "${builds[@]}"; do
        save+=("${b%%=*}=${b#*=} carve '$path' --thorough --save '$out/save' --no-thumbnails")
    done
    measure "save-$image" "${save[@]}"
done

python3 - "$work" "$big" "$card" <<'PY'
import json, os, sys
work, big, card = sys.argv[1:4]

def load(label):
    return {r["command"]: r for r in json.load(open(f"{work}/carve-speed-{label}.json"))["results"]}

def cpu(r):
    return r["user"] + r["system"]

def row(name, r):
    print(f"  {name:10} median {r['median']:7.3f} s   min {r['min']:7.3f} s   cpu {cpu(r):7.3f} s")

scan = load("scan")
print(f"scan, both passes, {os.path.getsize(big) >> 20} MiB image (goal: at most 1.2 x cat)")
for name, r in scan.items():
    row(name, r)
for name, r in scan.items():
    if name != "cat":
        print(f"  {name}: {r['median'] / scan['cat']['median']:.2f} x cat's time (wall), "
              f"{r['min'] / scan['cat']['min']:.2f} x (fastest runs), "
              f"{cpu(r) / cpu(scan['cat']):.2f} x (cpu)")
for label, path in (("save-card", card), ("save-big", big)):
    save = load(label)
    print(f"\ncarve and save, both passes, {os.path.basename(path)} "
          f"({os.path.getsize(path) >> 20} MiB; goal: at least 4 x foremost's speed)")
    for name, r in save.items():
        row(name, r)
    for name, r in save.items():
        if name != "foremost":
            print(f"  {name}: {save['foremost']['median'] / r['median']:.2f} x foremost's speed "
                  f"(wall), {save['foremost']['min'] / r['min']:.2f} x (fastest runs), "
                  f"{cpu(save['foremost']) / cpu(r):.2f} x (cpu)")
PY
