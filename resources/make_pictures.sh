#!/usr/bin/env bash
# Draws the cover's two pictures: fernshade.jpg (large, centred on the cover)
# and fernshade_square.jpg (small, jumps about a black cover). Both show a
# golden padlock and the program's name. The .jpg files are kept in the tree;
# run this only to redraw them (needs ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The padlock on a transparent 256-pixel square. The shackle is one filled
# arch, outer edge out and inner edge back.
convert -size 256x256 xc:none \
    -stroke none -fill '#8a8a8a' -draw "path 'M 63,120 L 63,78 A 65,65 0 0 1 193,78 L 193,120 L 167,120 L 167,78 A 39,39 0 0 0 89,78 L 89,120 Z'" \
    -stroke '#7a5a00' -strokewidth 8 -fill '#e8b400' -draw "roundrectangle 40,112 216,236 22,22" \
    -stroke none -fill '#ffe680' -draw "roundrectangle 56,124 200,150 10,10" \
    -fill '#5a4200' -draw "circle 128,172 128,188" -draw "rectangle 120,176 136,214" \
    "$tmp/padlock.png"

convert -size 800x600 radial-gradient:'#203040-#05080c' \
    "$tmp/padlock.png" -geometry +272+70 -composite \
    -font Helvetica-Bold -pointsize 54 -fill '#f2c200' -stroke '#5a4200' -strokewidth 1 \
    -gravity south -annotate +0+150 'Bluetooth PC Fernshade!' \
    -quality 90 fernshade.jpg

convert -size 256x256 xc:black \
    \( "$tmp/padlock.png" -resize 176x176 \) -geometry +40+14 -composite \
    -font Helvetica-Bold -pointsize 20 -fill '#f2c200' -stroke none \
    -gravity south -annotate +0+22 'Bluetooth PC Fernshade!' \
    -quality 90 fernshade_square.jpg
