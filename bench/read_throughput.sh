#!/usr/bin/env bash
# Raw read speed: `qvx read` of an image in 1024-sector runs against `cat` of the same image,
# both from a warm page cache and both writing to /dev/null, so what is measured is the reading
# road itself. Prints both times and the ratio qvx / cat (goal: at most 1.10).
#
#   bench/read_throughput.sh [QVX_BINARY]     (SIZE_MIB=1024 RUNS=10 by default)
set -euo pipefail

qvx=${1:-build/bin/qvx}
size_mib=${SIZE_MIB:-1024}
runs=${RUNS:-10}
[[ -x "$qvx" ]] || { echo "read_throughput: no qvx at $qvx (build it first)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "read_throughput: hyperfine is missing (scripts/install-deps)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
image="$dir/image.img"
# Random bytes, not a sparse file: holes would be read as zero pages without touching the cache.
head -c "${size_mib}M" /dev/urandom >"$image"
sectors=$((size_mib * 2048))

hyperfine --style basic --warmup 3 --runs "$runs" --export-json "$dir/times.json" \
    --command-name cat "cat '$image'" \
    --command-name qvx "'$qvx' read '$image' --count $sectors" >&2

python3 - "$dir/times.json" "$size_mib" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
size = int(sys.argv[2])
# The fastest run is the one least disturbed by other work on the machine; the median is shown
# beside it. CPU time (user + system) is the least sensitive to a busy machine.
for name in ("cat", "qvx"):
    r = results[name]
    print(f"{name:4} fastest {min(r['times']):.3f} s ({size / min(r['times']):.0f} MiB/s), "
          f"median {r['median']:.3f} s, cpu {r['user'] + r['system']:.3f} s")
cat, qvx = results["cat"], results["qvx"]
print(f"ratio qvx/cat: fastest {min(qvx['times']) / min(cat['times']):.3f}, "
      f"median {qvx['median'] / cat['median']:.3f}, "
      f"cpu {(qvx['user'] + qvx['system']) / (cat['user'] + cat['system']):.3f}  (goal <= 1.10)")
PY
