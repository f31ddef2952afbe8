#!/usr/bin/env bash
# Scanning speed of the picture search against the raw read speed of the same image.
#
# Runs `qvx carve --no-thumbnails` (no saving, no thumbnails) with the General pass alone and
# with both passes, and `cat`, over the same 1 GiB image (camera JPEGs with EXIF thumbnails
# between random bytes), with the page cache warm, and reports the ratio of their throughputs:
# 1.0 would be as fast as reading. Both passes share one read of the image.
#
# Usage: bench/carve_scan.sh [BUILD_DIR]   (default: build; needs hyperfine and python3)
set -euo pipefail

build=${1:-build}
bin="$build/bin"
work="$build/bench"
image="$work/carve-scan.img"
runs=${RUNS:-7}

for tool in "$bin/qvx" "$bin/qvx-demo-pictures"; do
    [[ -x "$tool" ]] || { echo "carve_scan: $tool is missing; build first" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "carve_scan: hyperfine is missing" >&2; exit 1; }

mkdir -p "$work"
if [[ ! -f "$image" ]]; then
    echo "carve_scan: making the 1 GiB image (once)" >&2
    "$bin/qvx-demo-pictures" bench-image "$image" "$work/carve-scan-key.tsv" \
        --pictures 250 --bytes $((1 << 30)) --seed 1 >&2
fi
cat "$image" >/dev/null  # warm the page cache

result="$work/carve-scan.json"
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$result" \
    --command-name cat "cat '$image'" \
    --command-name "qvx carve" "'$bin/qvx' carve '$image' --no-thumbnails" \
    --command-name "qvx carve --thorough" "'$bin/qvx' carve '$image' --thorough --no-thumbnails" >&2

python3 - "$result" "$image" <<'EOF'
import json, os, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
size = os.path.getsize(sys.argv[2]) / 2**20
cat = runs["cat"]
for name, r in runs.items():
    cpu = r["user"] + r["system"]
    print(f"{name:22} median {r['median']:.3f} s ({size / r['median']:7.0f} MiB/s), "
          f"cpu {cpu:.3f} s")
for name in ("qvx carve", "qvx carve --thorough"):
    qvx = runs[name]
    print(f"throughput ratio {name}/cat: {cat['median'] / qvx['median']:.2f} (wall, median), "
          f"{(cat['user'] + cat['system']) / (qvx['user'] + qvx['system']):.2f} (cpu)")
EOF
