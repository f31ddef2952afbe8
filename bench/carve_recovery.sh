#!/usr/bin/env bash
# What the picture search recovers, and how fast, against foremost on the same images: the
# demo card (scripts/make-demo-card, with its answer key) and Debian's forensics samples (FAT32,
# NTFS and exFAT images with their original files), when installed.
#
# For each image and tool: the pictures saved byte for byte (of those whose bytes survive on
# the image: in one piece, or on the demo card in two), the files saved, the files saved more than once (same bytes), the wall
# time of carving and saving (warm cache), and qvx's speed as a multiple of foremost's and of
# `cat` reading the same image. QVX_BASELINE=path/to/another/qvx adds that build as a row (an
# older commit, for before-and-after counts).
#
# usage: bench/carve_recovery.sh [BUILD]        (needs foremost, xz, python3)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
work="$build/bench/carve-recovery"
samples=/usr/share/forensics-samples
command -v foremost >/dev/null || { echo "missing foremost: run scripts/install-deps" >&2; exit 1; }
cmake --build "$build" --target qvx demo_image >/dev/null

rm -rf "$work" && mkdir -p "$work"
declare -a images=("$build/demo/demo-card.img")
for archive in fs.vfat.xz fs.ntfs.xz fs.exfat.xz; do
    if [[ -f "$samples/$archive" ]]; then
        name=${archive%.xz}
        xz -dc "$samples/$archive" >"$work/$name.img"
        images+=("$work/$name.img")
    fi
done

declare -A commands=(
    [qvx]="'$build/bin/qvx' carve IMAGE --save OUT --no-thumbnails"
    [qvx-thorough]="'$build/bin/qvx' carve IMAGE --thorough --save OUT --no-thumbnails"
    [foremost]="foremost -q -t jpg,png,gif,bmp -i IMAGE -o OUT"
)
tools=(qvx qvx-thorough foremost)
if [[ -n ${QVX_BASELINE:-} ]]; then
    commands[baseline]="'$QVX_BASELINE' carve IMAGE --save OUT --no-thumbnails"
    commands[baseline-thorough]="'$QVX_BASELINE' carve IMAGE --thorough --save OUT --no-thumbnails"
    tools=(baseline baseline-thorough "${tools[@]}")
fi

seconds() {
    local start end
    start=$(date +%s.%N)
    eval "$1" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

results="$work/results.tsv"
: >"$results"
for image in "${images[@]}"; do
    cat "$image" >/dev/null
    echo -e "$image\tcat\t$(seconds "cat '$image' >/dev/null")\t-" >>"$results"
    for tool in "${tools[@]}"; do
        out="$work/out-$tool-$(basename "$image")"
        command=${commands[$tool]//IMAGE/\'$image\'}
        command=${command//OUT/\'$out\'}
        echo -e "$image\t$tool\t$(seconds "$command")\t$out" >>"$results"
    done
done

python3 - "$results" "$build/demo/answer-key.tsv" "$samples" <<'PY'
import hashlib, os, struct, sys
results, key, samples = sys.argv[1:4]

def without_png_time(data):
    # The package's PNG originals differ from the copies in the images only in their tIME chunk.
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return data
    data, at = bytearray(data), 8
    while at + 12 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        if length > len(data) - at - 12:
            break
        if data[at + 4:at + 8] == b"tIME":
            data[at + 8:at + 12 + length] = bytes(length + 4)
        at += 12 + length
    return bytes(data)

def digest(data):
    return hashlib.sha256(without_png_time(data)).hexdigest()

def expected(image):
    if image.endswith("demo-card.img"):
        rows = [line.rstrip("\n").split("\t") for line in open(key)][1:]
        return {row[4] for row in rows if row[6] in ("whole", "fragmented")}
    wanted = set()
    for folder, _, files in os.walk(os.path.join(samples, "original-files")):
        for name in files:
            if name.lower().endswith((".jpg", ".jpeg", ".png", ".gif", ".bmp")):
                wanted.add(digest(open(os.path.join(folder, name), "rb").read()))
    return wanted

rows = [line.rstrip("\n").split("\t") for line in open(results)]
for image in dict.fromkeys(row[0] for row in rows):
    want = expected(image)
    print(f"\n{os.path.basename(image)}: {len(want)} pictures to recover")
    print(f"{'tool':18} {'wall (s)':>9} {'x cat':>7} {'x foremost':>11} {'whole':>9} {'files':>6} {'copies':>7}")
    times = {row[1]: float(row[2]) for row in rows if row[0] == image}
    for _, tool, wall, out in (row for row in rows if row[0] == image):
        if tool == "cat":
            continue
        hashes = []
        for folder, _, files in os.walk(out):
            hashes += [digest(open(os.path.join(folder, f), "rb").read()) for f in files
                       if f != "audit.txt"]
        found = len(want & set(hashes))
        copies = len(hashes) - len(set(hashes))
        print(f"{tool:18} {float(wall):9.2f} {float(wall) / times['cat']:7.1f} "
              f"{times['foremost'] / float(wall):11.2f} {found:>4} of {len(want):<3} "
              f"{len(hashes):6} {copies:7}")
PY
