#!/usr/bin/env bash
# Draws the small pictures of the picture control's tests: 32 x 16 pixels (the
# icon 32 x 32), the left half red, the right half blue or transparent. The
# files are kept in the tree; run this only to redraw them (needs ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
halves() { convert -size 16x16 xc:red -size 16x16 "xc:$1" +append +repage "${@:2}"; }

halves blue -sampling-factor 1x1 -quality 95 halves.jpg
halves blue -type TrueColor BMP3:halves.bmp
halves blue halves.gif
halves blue PNG24:halves.png
halves none see-through.gif
halves none PNG32:see-through.png
convert -size 16x32 xc:red -size 16x32 xc:none +append +repage see-through.ico
