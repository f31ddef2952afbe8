#!/usr/bin/env bash
# Raw read speed: `qvx read` of an image in 1024-sector runs against `cat` of the same image,
# both from a warm page cache and both writing to /dev/null, so what is measured is the reading
# road itself. Prints the ratio qvx / cat (goal: at most 1.10).
#
# Then one-sector reads at random positions of the same image, as the file-system walkers
# make them: through the search's source against `pread` on a descriptor opened once
# (random_reads, built beside qvx; goal: at most 1.10).
#
#   bench/read_throughput.sh [QVX_BINARY]     (SIZE_MIB=1024 RUNS=15 READS=200000 by default)
#
# The two commands run alternately, and each qvx run is compared with the cat run just before
# it, so a machine that gets busier or quieter during the benchmark does not favour either.
set -euo pipefail

qvx=${1:-build/bin/qvx}
size_mib=${SIZE_MIB:-1024}
runs=${RUNS:-15}
[[ -x "$qvx" ]] || { echo "read_throughput: no qvx at $qvx (build it first)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
image="$dir/image.img"
# Random bytes, not a sparse file: holes would be read as zero pages without touching the cache.
head -c "${size_mib}M" /dev/urandom >"$image"
sectors=$((size_mib * 2048))

# Prints "wall cpu" in seconds for one run of the command given.
measure() {
    local TIMEFORMAT='%3R %3U %3S' timing
    timing=$({ time "$@" >/dev/null; } 2>&1)
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$timing"
}

for _ in 1 2 3; do  # warm the cache and both programs
    cat "$image" >/dev/null
    "$qvx" read "$image" --count "$sectors" >/dev/null
done
for ((i = 0; i < runs; i++)); do
    echo "$(measure cat "$image") $(measure "$qvx" read "$image" --count "$sectors")"
done >"$dir/pairs"

# Each line: cat-wall cat-cpu qvx-wall qvx-cpu.
awk -v size="$size_mib" -v runs="$runs" '
    function median(values, n,    i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
                t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
            }
        return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    { catWall[NR] = $1; catCpu[NR] = $2; qvxWall[NR] = $3; qvxCpu[NR] = $4
      wallRatio[NR] = $3 / $1; cpuRatio[NR] = $2 > 0 ? $4 / $2 : 1 }
    END {
        cw = median(catWall, NR); qw = median(qvxWall, NR)
        printf "image %d MiB, %d alternating runs each (medians)\n", size, runs
        printf "cat       %.3f s  %5.0f MiB/s  cpu %.3f s\n", cw, size / cw, median(catCpu, NR)
        printf "qvx read  %.3f s  %5.0f MiB/s  cpu %.3f s\n", qw, size / qw, median(qvxCpu, NR)
        printf "ratio qvx/cat: wall %.3f, cpu %.3f  (goal <= 1.10)\n",
               median(wallRatio, NR), median(cpuRatio, NR)
    }' "$dir/pairs"

random_reads="$(dirname "$qvx")/random_reads"
if [[ -x "$random_reads" ]]; then
    echo
    "$random_reads" "$image" "${READS:-200000}" "$runs"
else
    echo "read_throughput: no random_reads beside $qvx; the random-read case is skipped" >&2
fi
