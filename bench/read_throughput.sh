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

hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$dir/times.csv" \
    --command-name cat "cat '$image'" \
    --command-name qvx "'$qvx' read '$image' --count $sectors" >&2

# The fastest run is the one least disturbed by other work on the machine; the median is shown
# beside it. CPU time (user + system) is the least sensitive to a busy machine.
awk -F, -v size="$size_mib" '
    NR > 1 { median[$1] = $4; cpu[$1] = $5 + $6; fastest[$1] = $7 }
    END {
        for (i = 1; i <= 2; i++) {
            name = i == 1 ? "cat" : "qvx"
            printf "%-4s fastest %.3f s (%.0f MiB/s), median %.3f s, cpu %.3f s\n",
                   name, fastest[name], size / fastest[name], median[name], cpu[name]
        }
        printf "ratio qvx/cat: fastest %.3f, median %.3f, cpu %.3f  (goal <= 1.10)\n",
               fastest["qvx"] / fastest["cat"], median["qvx"] / median["cat"],
               cpu["qvx"] / cpu["cat"]
    }' "$dir/times.csv"
