#!/usr/bin/env bash
# Draws the two padlock icons (closed: protection on; open: off) at 64, 48, 32,
# 24 and 16 pixels. The .ico files are kept in the tree; run this only to
# redraw them (needs ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

draw() {  # name, shackle drawing
    local name=$1 shackle=$2
    # A 256-pixel master, scaled down for each size.
    convert -size 256x256 xc:none \
        -fill none -stroke '#6b6b6b' -strokewidth 26 -draw "$shackle" \
        -stroke '#7a5a00' -strokewidth 8 -fill '#f2c200' -draw "roundrectangle 40,112 216,236 22,22" \
        -stroke none -fill '#ffe066' -draw "roundrectangle 56,124 200,150 10,10" \
        -fill '#5a4200' -draw "circle 128,172 128,188" -draw "rectangle 120,176 136,214" \
        "$tmp/$name-256.png"
    local sizes=()
    for s in 64 48 32 24 16; do
        convert "$tmp/$name-256.png" -resize ${s}x${s} "$tmp/$name-$s.png"
        sizes+=("$tmp/$name-$s.png")
    done
    convert "${sizes[@]}" "$name.ico"
}

draw padlock_closed "path 'M 76,120 L 76,78 A 52,52 0 0 1 180,78 L 180,120'"
draw padlock_open "path 'M 76,84 L 76,52 A 52,52 0 0 1 180,52 L 180,120'"
