#!/usr/bin/env bash
# The FAT Standard and Advance Searches and `qvx recover` on a FAT32 card image holding a tree
# of files four folders deep, a fifth of them deleted. Reports, with a warm page cache:
#   - the Standard Search (`qvx files`) and the Advance Search (`qvx files --advance`) as
#     multiples of the time `cat` needs to read the image (goals: 1.5 x and 2 x);
#   - `qvx recover` of every file against sleuthkit's `tsk_recover -e` on the same image: the
#     ratio of their times and how many files each saved byte for byte (goal: as fast, and at
#     least as many identical files).
#
# usage: bench/fat_recover.sh [BUILD]
# Environment: MIB (4096, the image size), FILES (20000), KIB (48, the mean file size), RUNS (3),
# OUT (where both tools save; a folder in /dev/shm by default, so that writing back one run's
# files does not time the next).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
mib=${MIB:-4096}
files=${FILES:-20000}
kib=${KIB:-48}
runs=${RUNS:-3}
work="$build/bench/fat-recover"
image="$work/card-${mib}m-${files}.img"
tree="$work/tree-${files}"
qvx="$build/bin/qvx"
if [[ -z ${OUT:-} && -d /dev/shm && -w /dev/shm ]]; then
    OUT=$(mktemp -d /dev/shm/qvx-fat-recover.XXXXXX)
    trap 'rm -rf "$OUT"' EXIT
fi
out=${OUT:-$work/out}
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

for tool in mkfs.fat mcopy mdel tsk_recover python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps" >&2; exit 1; }
done
cmake --build "$build" --target qvx >/dev/null
mkdir -p "$work"

# The files: 5 x 5 x 5 x 4 folders four deep, files spread over them, sizes from 1 KiB to
# 2 x KIB with a fixed seed, each file's bytes its own.
if [[ ! -s "$image" ]]; then
    echo "Making $image ($files files; takes a while once)"
    rm -rf "$tree" && mkdir -p "$tree"
    python3 - "$tree" "$files" "$kib" <<'PY'
import os, random, sys
root, count, kib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20000)
folders = [os.path.join(root, f"a{a}", f"b{b}", f"c{c}", f"d{d}")
           for a in range(5) for b in range(5) for c in range(5) for d in range(4)]
for folder in folders:
    os.makedirs(folder, exist_ok=True)
for i in range(count):
    size = rng.randint(1024, 2 * kib * 1024)
    block = rng.randbytes(4096)
    data = (block * (size // 4096 + 1))[:size]
    data = i.to_bytes(4, "little") + data[4:]
    with open(os.path.join(folders[i % len(folders)], f"file{i:05d}.bin"), "wb") as f:
        f.write(data)
PY
    truncate -s $((mib << 20)) "$image.part"
    mkfs.fat -F 32 -s 8 -n QVXBENCH "$image.part" >/dev/null
    mcopy -s -i "$image.part" "$tree"/* ::/
    # Every fifth file deleted, many per call.
    (cd "$tree" && find . -type f -name 'file*.bin' | sort | awk 'NR % 5 == 0' | sed 's|^\.|::|') |
        xargs -d '\n' -n 500 mdel -i "$image.part"
    mv "$image.part" "$image"
fi
sectors=$(($(stat -c %s "$image") / 512))

# Best of RUNS wall times, in seconds.
best_time() {
    local best="" start end elapsed
    for _ in $(seq "$runs"); do
        rm -rf "$out" && mkdir -p "$out"
        start=$(date +%s.%N)
        bash -c "$1" >/dev/null 2>&1
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [[ -z $best ]] || (($(echo "$elapsed < $best" | bc -l))); then best=$elapsed; fi
    done
    echo "$best"
}

# Files of the tree found byte for byte below a folder (at the same relative path).
count_identical() {
    (cd "$tree" && find . -type f -printf '%P\n') | while read -r name; do
        cmp -s "$tree/$name" "$1/$name" && echo
    done | wc -l
}

cat "$image" >/dev/null
t_cat=$(best_time "cat '$image'")
t_standard=$(best_time "'$qvx' files '$image' --partition 1")
t_advance=$(best_time "'$qvx' files '$image' --start 0 --end $sectors --fs FAT32 --advance")
t_qvx=$(best_time "'$qvx' recover '$image' --partition 1 --out '$out/qvx'")
qvx_identical=$(count_identical "$out/qvx")
t_tsk=$(best_time "tsk_recover -e '$image' '$out/tsk'")
tsk_identical=$(count_identical "$out/tsk")

ratio() { echo "scale=2; $1 / $2" | bc -l; }
echo "image: $image ($mib MiB, $files files, a fifth deleted)"
printf 'cat                  %8.2f s\n' "$t_cat"
printf 'Standard Search      %8.2f s   %s x cat (goal 1.5)\n' "$t_standard" "$(ratio "$t_standard" "$t_cat")"
printf 'Advance Search       %8.2f s   %s x cat (goal 2)\n' "$t_advance" "$(ratio "$t_advance" "$t_cat")"
printf 'qvx recover          %8.2f s   %s x tsk_recover   %s of %s files identical\n' \
    "$t_qvx" "$(ratio "$t_qvx" "$t_tsk")" "$qvx_identical" "$files"
printf 'tsk_recover -e       %8.2f s                      %s of %s files identical\n' \
    "$t_tsk" "$tsk_identical" "$files"
