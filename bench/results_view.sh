#!/bin/sh
# The results page's file list and folder tree with big folders and trees: the list against
# the engine's listing of the same folder, the tree against the same folders as QStandardItems.
# Usage: bench/results_view.sh [BUILD_DIR] [FILES] [FOLDERS]   (default build, 20000, 100000)
set -eu
build=${1:-build}
files=${2:-20000}
folders=${3:-100000}
cmake --build "$build" --target results_view_bench >/dev/null
bin="$build/bin/results_view_bench"
QT_QPA_PLATFORM=offscreen "$bin" list "$files"
tree=$(QT_QPA_PLATFORM=offscreen "$bin" tree "$folders")
plain=$(QT_QPA_PLATFORM=offscreen "$bin" plain "$folders")
echo "$tree"
echo "$plain"
per() { echo "$1" | sed -n 's/.*: \([0-9.]*\) bytes per folder.*/\1/p'; }
awk -v t="$(per "$tree")" -v p="$(per "$plain")" 'BEGIN {
    printf "memory per folder, model / plain items: %.2f\n", t / p }'
