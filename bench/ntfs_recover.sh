#!/usr/bin/env bash
# The NTFS Standard Search and saving against sleuthkit on the same image, and the Advance
# Search against the raw read speed.
#
# Makes (once) an NTFS image of IMAGE_MIB MiB (4096) with FILES files (50,000) in folders of
# 250, a fifth of them deleted, written by ntfs-writer (libntfs-3g) without mounting. Then,
# with the page cache warm:
#   `qvx files`            against `fls -r -p`         (listing every file, deleted ones too)
#   `qvx recover`          against `tsk_recover -e`    (saving every file, deleted ones too)
#   `qvx files --advance`  against `cat` of the image  (every sector tested)
# and counts, for both savers, the files that came back byte for byte. Goals: at least as fast
# as both peers with at least as many identical files; the Advance Search within 2 x `cat`.
#
# Usage: bench/ntfs_recover.sh [BUILD_DIR]   (default: build; needs hyperfine, sleuthkit,
#        mkntfs and python3; RUNS, IMAGE_MIB and FILES may be set)
set -euo pipefail

build=${1:-build}
bin="$build/bin"
runs=${RUNS:-3}
image_mib=${IMAGE_MIB:-4096}
files=${FILES:-50000}
work="$build/bench/ntfs-recover-$image_mib-$files"
image="$work/volume.img"

for tool in "$bin/qvx" "$bin/ntfs-writer"; do
    [[ -x "$tool" ]] || { echo "ntfs_recover: $tool is missing; build first" >&2; exit 1; }
done
for tool in hyperfine fls tsk_recover mkntfs python3; do
    command -v "$tool" >/dev/null || { echo "ntfs_recover: $tool is missing" >&2; exit 1; }
done

mkdir -p "$work"
if [[ ! -f "$work/manifest.tsv" ]]; then
    echo "ntfs_recover: making the image ($image_mib MiB, $files files; once)" >&2
    rm -f "$image"
    truncate -s "${image_mib}M" "$image"
    mkntfs -q -F -f -Q "$image" >/dev/null 2>&1
    # Host files of 1 KiB to 256 KiB of seeded noise; each volume file is one of them, cut to
    # its own length and marked with its number, so no two files are alike.
    python3 - "$work" "$files" <<'PY' | "$bin/ntfs-writer" "$image"
import os, random, sys
work, files = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
hosts = os.path.join(work, "hosts")
os.makedirs(hosts, exist_ok=True)
manifest = open(os.path.join(work, "manifest.tsv"), "w")
per_folder = 250
for folder in range((files + per_folder - 1) // per_folder):
    print(f"mkdir\t/folder{folder:04}")
for i in range(files):
    size = int(1024 * 2 ** rng.uniform(0, 8))
    data = f"file {i}\n".encode() + rng.randbytes(size)
    host = os.path.join(hosts, f"{i}.bin")
    with open(host, "wb") as f:
        f.write(data)
    path = f"/folder{i // per_folder:04}/file{i:06}.bin"
    print(f"write\t{path}\t{host}")
    deleted = i % 5 == 4
    manifest.write(f"{path}\t{host}\t{int(deleted)}\n")
for i in range(4, files, 5):
    print(f"delete\t/folder{i // per_folder:04}/file{i:06}.bin")
PY
fi
sectors=$(( $(stat -c %s "$image") / 512 ))
selection=("$image" --start 0 --end "$sectors" --fs NTFS)
cat "$image" >/dev/null  # warm the page cache

q="'$bin/qvx'"
# One comparison per run of hyperfine (each may prepare its commands its own way).
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/listing.json" \
    --command-name "qvx files" "$q files ${selection[*]} >/dev/null 2>&1" \
    --command-name "fls -r -p" "fls -r -p '$image' >/dev/null" >&2
hyperfine --runs "$runs" --style basic --export-json "$work/saving.json" \
    --prepare "rm -rf '$work/qvx-out'" --command-name "qvx recover" \
    "$q recover ${selection[*]} --out '$work/qvx-out' >/dev/null 2>&1" \
    --prepare "rm -rf '$work/tsk-out'" --command-name "tsk_recover -e" \
    "tsk_recover -e '$image' '$work/tsk-out' >/dev/null" >&2
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$work/advance.json" \
    --command-name "qvx files --advance" \
    "$q files ${selection[*]} --advance --filesystem 1 >/dev/null 2>&1" \
    --command-name cat "cat '$image' >/dev/null" >&2 || echo "ntfs_recover: the Advance Search did not run" >&2

python3 - "$work" <<'PY'
import filecmp, json, os, sys
work = sys.argv[1]
runs = {}
for part in ("listing", "saving", "advance"):
    path = os.path.join(work, part + ".json")
    if os.path.exists(path) and os.path.getsize(path) > 0:
        runs.update({r["command"]: r for r in json.load(open(path))["results"]})
def median(name):
    return runs[name]["median"]
for name in runs:
    print(f"{name:22} median {median(name):8.3f} s")
print(f"qvx files / fls:            {median('qvx files') / median('fls -r -p'):.2f} (goal <= 1)")
print(f"qvx recover / tsk_recover:  {median('qvx recover') / median('tsk_recover -e'):.2f} (goal <= 1)")
if "cat" in runs:
    print(f"advance / cat:              {median('qvx files --advance') / median('cat'):.2f} (goal <= 2)")
hosts = os.path.join(work, "hosts")
for saver, folder in (("qvx recover", "qvx-out"), ("tsk_recover -e", "tsk-out")):
    counts = {0: [0, 0], 1: [0, 0]}
    for line in open(os.path.join(work, "manifest.tsv")):
        path, host, deleted = line.rstrip("\n").split("\t")
        host = os.path.join(hosts, os.path.basename(host))
        saved = os.path.join(work, folder, path.lstrip("/"))
        counts[int(deleted)][1] += 1
        if os.path.isfile(saved) and filecmp.cmp(saved, host, shallow=False):
            counts[int(deleted)][0] += 1
    print(f"{saver:15} identical: live {counts[0][0]} of {counts[0][1]}, "
          f"deleted {counts[1][0]} of {counts[1][1]}")
PY
