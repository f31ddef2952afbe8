#!/usr/bin/env bash
# The lost-partition search on a 16 GiB sparse image (a few partitions made with sfdisk and
# mkfs.fat, partition table zeroed), against `cat` of the same image end to end.
#
# Reports candidate sectors tested per second, read requests, and the search's time as a
# share of the time `cat` needs to read the whole image (standard and --deep search). When
# qvx-gui-drive is built beside qvx, the wizard's search of the same image (from Next, which
# starts it at once because the table is zeroed, to its end) is timed as well, as a share of
# the CLI's time: the worker thread and the window's updates should cost next to nothing.
#
# Usage: bench/find_partitions.sh [path/to/qvx]   (default: build/bin/qvx)
set -euo pipefail

qvx=${1:-build/bin/qvx}
[[ -x "$qvx" ]] || { echo "no qvx at $qvx; build first (make build)" >&2; exit 1; }
for tool in sfdisk mkfs.fat; do
    command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "needs $tool" >&2; exit 1; }
done
export PATH=$PATH:/usr/sbin:/sbin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=$work/disk.img
sectors=$((16 * 1024 * 1024 * 2))
truncate -s 16G "$image"

# An old-style first partition at head 1, one at head 0 of cylinder 1000, and two 1 MiB
# aligned ones further on.
sfdisk -q --no-reread --no-tell-kernel "$image" >/dev/null <<'TABLE'
label: dos
start=63, size=1048576, type=c
start=16065000, size=204800, type=6
start=20971520, size=2097152, type=c
start=31457280, size=1048576, type=c
TABLE
mkfs.fat -F 32 --offset=63 -h 63 "$image" $((1048576 / 2)) >/dev/null 2>&1
mkfs.fat -F 16 --offset=16065000 -h 16065000 "$image" $((204800 / 2)) >/dev/null 2>&1
mkfs.fat -F 32 --offset=20971520 -h 20971520 "$image" $((2097152 / 2)) >/dev/null 2>&1
mkfs.fat -F 32 --offset=31457280 -h 31457280 "$image" $((1048576 / 2)) >/dev/null 2>&1
dd if=/dev/zero of="$image" bs=512 count=1 conv=notrunc status=none

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
seconds() { calc "$2 - $1"; }
field() { grep -o "\"$1\": *[0-9]*" "$2" | head -1 | grep -o '[0-9]*$'; }

# The best of three runs of each mode: other work on the machine only ever slows a run down.
best_of_three() {
    local best=""
    for _ in 1 2 3; do
        local start end took
        start=$(now)
        "$@"
        end=$(now)
        took=$(seconds "$start" "$end")
        if [[ -z $best ]]; then best=$took; else best=$(calc "$took < $best ? $took : $best"); fi
    done
    echo "$best"
}

cat "$image" >/dev/null  # warm the page cache, as for every run below
cat_seconds=$(best_of_three sh -c "cat '$image' >/dev/null")
printf 'cat:                 %6.2f s  %8.0f MiB/s\n' "$cat_seconds" \
    "$(calc "16 * 1024 / $cat_seconds")"

for mode in standard deep; do
    flag=""
    [[ $mode == deep ]] && flag="--deep"
    search_seconds=$(best_of_three sh -c "'$qvx' find-partitions $flag --json '$image' >'$work/$mode.json' 2>/dev/null")
    candidates=$(field candidatesTested "$work/$mode.json")
    reads=$(field readRequests "$work/$mode.json")
    added=$(grep -c '"label"' "$work/$mode.json" || true)
    printf 'find-partitions %-8s %6.2f s  %9d candidates (%7.0f/s)  %7d reads  %d found  %5.2f x cat time\n' \
        "$mode" "$search_seconds" "$candidates" "$(calc "$candidates / $search_seconds")" \
        "$reads" "$added" "$(calc "$search_seconds / $cat_seconds")"
done

drive=$(dirname "$qvx")/qvx-gui-drive
if [[ -x $drive ]]; then
    export QT_QPA_PLATFORM=offscreen
    for mode in standard deep; do
        flag=""
        [[ $mode == deep ]] && flag="--deep"
        best=""
        for _ in 1 2 3; do
            took=$("$drive" partitions "$image" $flag 2>/dev/null | sed -n 's/^partition search: \([0-9.]*\) s.*/\1/p')
            if [[ -z $best ]]; then best=$took; else best=$(calc "$took < $best ? $took : $best"); fi
        done
        cli=$(best_of_three sh -c "'$qvx' find-partitions $flag --json '$image' >/dev/null 2>&1")
        printf 'wizard %-17s %6.2f s  %5.2f x find-partitions time\n' "$mode" "$best" "$(calc "$best / $cli")"
    done
fi
echo "image: $sectors sectors (16 GiB, sparse)"
