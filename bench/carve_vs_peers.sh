#!/usr/bin/env bash
# `qvx carve --save` against the open-source carvers a user would otherwise run (PhotoRec,
# foremost, scalpel), on one 1 GiB raw image of camera-sized JPEGs with EXIF thumbnails lying
# whole between random bytes. Reports each tool's wall time (warm cache) and how many of the
# pictures it saved byte for byte, and qvx's speed as a multiple of the fastest peer's.
#
# usage: bench/carve_vs_peers.sh [BUILD]
# Environment: RUNS (3), PICTURES (250), MIB (1024, the image size), TOOLS (all of them),
# OUT (where the tools save: by default a folder in /dev/shm, so that the disk's write-back of
# the previous run does not time this one; the image itself is read from the page cache).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${RUNS:-3}
pictures=${PICTURES:-250}
mib=${MIB:-1024}
read -r -a order <<<"${TOOLS:-cat qvx photorec foremost scalpel}"
work="$build/bench/carve-vs-peers"
image="$work/camera-${mib}m-${pictures}.img"
key="$work/camera-${mib}m-${pictures}.tsv"
qvx="$build/bin/qvx"
if [[ -z ${OUT:-} && -d /dev/shm && -w /dev/shm ]]; then
    OUT=$(mktemp -d /dev/shm/qvx-carve-vs-peers.XXXXXX)
    trap 'rm -rf "$OUT"' EXIT
fi
out=${OUT:-$work/out}
generator="$build/bin/qvx-demo-pictures"

for tool in photorec foremost scalpel hyperfine; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps" >&2; exit 1; }
done
cmake --build "$build" --target qvx qvx-demo-pictures >/dev/null

mkdir -p "$work"
if [[ ! -s "$image" || "$generator" -nt "$image" || ! -s "$key" ]]; then
    echo "Making $image ($pictures JPEGs; takes a few minutes once)"
    "$generator" bench-image "$image" "$key" --pictures "$pictures" --bytes $((mib << 20))
fi
pictures=$(($(wc -l <"$key") - 1))

# scalpel's own JPEG lines from its sample configuration, with room for today's camera files.
cat >"$work/scalpel.conf" <<'CONF'
jpg	y	20000000	\xff\xd8\xff???Exif	\xff\xd9	REVERSE
jpg	y	20000000	\xff\xd8\xff???JFIF	\xff\xd9	REVERSE
CONF

declare -A commands=(
    [cat]="cat '$image' >/dev/null"
    [qvx]="'$qvx' carve '$image' --save '$out'"
    [photorec]="photorec /log /d '$out/recup' /cmd '$image' partition_none,options,paranoid,keep_corrupted_file_no,fileopt,everything,disable,jpg,enable,search >/dev/null"
    [foremost]="foremost -q -t jpg -i '$image' -o '$out'"
    [scalpel]="scalpel -c '$work/scalpel.conf' -o '$out' '$image' >/dev/null"
)

# Pictures saved byte for byte: the key's hashes found among the saved files' hashes.
count_identical() {
    find "$out" -type f -exec sha256sum {} + 2>/dev/null | cut -d' ' -f1 | sort -u >"$work/saved.sha"
    tail -n +2 "$key" | cut -f5 | sort -u | comm -12 - "$work/saved.sha" | wc -l
}

cd "$work"               # photorec writes its log into the current folder
cat "$image" >/dev/null  # warm cache for everyone
json_number() { sed -n "s/.*\"$1\": *\([0-9.e-]*\).*/\1/p" "$2" | head -1; }
declare -A seconds cpu identical
for tool in "${order[@]}"; do
    hyperfine --style none --runs "$runs" --prepare "rm -rf '$out' && mkdir -p '$out' && sync" \
        --export-json "$work/$tool.json" "${commands[$tool]}" >/dev/null
    seconds[$tool]=$(json_number mean "$work/$tool.json")
    cpu[$tool]=$(awk -v u="$(json_number user "$work/$tool.json")" \
        -v s="$(json_number system "$work/$tool.json")" 'BEGIN { print u + s }')
    identical[$tool]=$([[ $tool == cat ]] && echo - || count_identical)
    rm -rf "$out"
done

printf '\n%d MiB image, %d camera JPEGs with EXIF thumbnails, warm cache, mean of %d runs\n' \
    "$mib" "$pictures" "$runs"
for tool in "${order[@]}"; do
    echo "$tool ${seconds[$tool]} ${cpu[$tool]} ${identical[$tool]}"
done | awk -v pictures="$pictures" -v mib="$mib" '
    { tool[NR] = $1; time[NR] = $2; cpu[NR] = $3; saved[NR] = $4
      if ($1 != "qvx" && $1 != "cat" && (fastest == "" || $2 < time[fastest])) fastest = NR
      if ($1 == "qvx") ours = NR }
    END {
        printf "%-10s %9s %9s %9s   %s\n", "tool", "wall (s)", "MiB/s", "cpu (s)",
            "pictures saved byte for byte"
        for (i = 1; i <= NR; ++i)
            printf "%-10s %9.2f %9.1f %9.2f   %s\n", tool[i], time[i], mib / time[i], cpu[i],
                saved[i] == "-" ? "-" : saved[i] " of " pictures
        if (ours && fastest)
            printf "\nqvx is %.1f times as fast as the fastest peer (%s) in wall time, goal: at " \
                "least 4 (%.1f times in processor time, user + system)\n",
                time[fastest] / time[ours], tool[fastest], cpu[fastest] / cpu[ours]
    }'
