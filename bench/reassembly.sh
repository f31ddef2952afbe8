#!/usr/bin/env bash
# What reassembly recovers and what it costs: an image of JPEGs (the test fixtures, one after
# another) in which every tenth picture is split in two around the picture after it, against
# the same pictures unsplit. For each image: pictures saved byte for byte (matched by their
# first sector), pictures reassembled, and the wall time of `qvx carve --save` (warm cache);
# then the split image's time as a multiple of the unsplit one's (the cost of finding the
# breaks and joining them). A third image ("lost") is the split one with every second piece
# overwritten by zeros: nothing can be joined, and its time against the unsplit one's is the
# cost of searching in vain. PhotoRec (testdisk package), when installed, carves the split image
# too (JPEG only; its files are named by their first sector).
#
# usage: bench/reassembly.sh [BUILD] [MIB]        (needs python3, bc; MIB defaults to 256)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
mib=${2:-256}
work="$build/bench/reassembly"
cmake --build "$build" --target qvx >/dev/null
rm -rf "$work" && mkdir -p "$work"

python3 - "$repo/tests/carving/fixtures" "$work" "$mib" <<'PY'
import hashlib, json, os, sys
fixtures, work, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = ["baseline_420.jpg", "baseline_restart.jpg", "grayscale.jpg", "other.jpg"]
pictures = [open(os.path.join(fixtures, n), "rb").read() for n in names]
def pad(b):
    return b + bytes(-len(b) % 512)
for name in ("whole", "split", "lost"):
    image, key, i = bytearray(), {}, 0
    while len(image) < mib << 20:
        a, b = pictures[i % 4], pictures[(i + 1) % 4]
        if name != "whole" and i % 10 == 0 and len(a) > 4 * 512:
            cut = len(a) // 1024 * 512
            if name == "split":
                key[len(image) // 512] = hashlib.sha256(a).hexdigest()
            image += pad(a[:cut])
            key[len(image) // 512] = hashlib.sha256(b).hexdigest()
            image += pad(b)
            image += pad(a[cut:]) if name == "split" else bytes(len(pad(a[cut:])))
            i += 2
        else:
            key[len(image) // 512] = hashlib.sha256(a).hexdigest()
            image += pad(a)
            i += 1
    open(os.path.join(work, name + ".img"), "wb").write(image + bytes(64 * 512))
    json.dump(key, open(os.path.join(work, name + ".key"), "w"))
PY

declare -A took
for name in whole split lost; do
    image="$work/$name.img"
    out="$work/out-$name"
    cat "$image" >/dev/null
    start=$(date +%s.%N)
    "$build/bin/qvx" carve "$image" --json --save "$out" --no-thumbnails >"$work/$name.json" 2>/dev/null
    end=$(date +%s.%N)
    took[$name]=$(echo "$end - $start" | bc)
    python3 - "$work/$name.key" "$work/$name.json" "$out" "$name" "${took[$name]}" <<'PY'
import hashlib, json, os, sys
key = json.load(open(sys.argv[1]))
identical = joined = 0
for line in open(sys.argv[2]):
    record = json.loads(line)
    joined += "pieces" in record
    want = key.get(str(record["first_sector"]))
    data = open(os.path.join(sys.argv[3], record["name"]), "rb").read()
    identical += want == hashlib.sha256(data).hexdigest()
print(f"{sys.argv[4]:6} pictures {len(key):6}  identical {identical:6}  reassembled {joined:5}  {float(sys.argv[5]):7.2f} s")
PY
done
if command -v photorec >/dev/null; then
    out="$work/photorec"
    mkdir -p "$out"
    start=$(date +%s.%N)
    (cd "$work" && photorec /d "$out/f" /cmd "$work/split.img" \
        partition_none,fileopt,everything,disable,jpg,enable,search >/dev/null 2>&1) || true
    end=$(date +%s.%N)
    took[photorec]=$(echo "$end - $start" | bc)
    python3 - "$work/split.key" "$out" "${took[photorec]}" <<'PY'
import hashlib, json, os, re, sys
key = json.load(open(sys.argv[1]))
identical = 0
for folder, _, files in os.walk(sys.argv[2]):
    for f in files:
        m = re.fullmatch(r"f(\d+)\.jpg", f)
        if m and key.get(str(int(m.group(1)))) == hashlib.sha256(open(os.path.join(folder, f), "rb").read()).hexdigest():
            identical += 1
print(f"photorec (split) identical {identical:6}  {float(sys.argv[3]):7.2f} s")
PY
    echo "qvx split / photorec time: $(echo "scale=2; ${took[split]} / ${took[photorec]}" | bc) x"
fi
echo "split / whole time: $(echo "scale=2; ${took[split]} / ${took[whole]}" | bc) x"
echo "lost / whole time: $(echo "scale=2; ${took[lost]} / ${took[whole]}" | bc) x"
