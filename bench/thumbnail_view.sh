#!/bin/sh
# The thumbnail gallery against a plain pixmap list view, same pictures, same run.
# Usage: bench/thumbnail_view.sh [BUILD_DIR] [COUNT]   (default build, 20000)
set -eu
build=${1:-build}
count=${2:-20000}
cmake --build "$build" --target thumbnail_view_bench >/dev/null
bin="$build/bin/thumbnail_view_bench"
gallery=$(QT_QPA_PLATFORM=offscreen "$bin" gallery "$count")
pixmaps=$(QT_QPA_PLATFORM=offscreen "$bin" pixmaps "$count")
echo "$gallery"
echo "$pixmaps"
per() { echo "$1" | sed -n 's/.*, *\([0-9.]*\) KB per thumbnail.*/\1/p'; }
awk -v g="$(per "$gallery")" -v p="$(per "$pixmaps")" 'BEGIN {
    printf "gallery / pixmaps memory per thumbnail: %.2f; budget 30 KB: %s\n", g / p,
           (g <= 30 ? "met" : "NOT met") }'
