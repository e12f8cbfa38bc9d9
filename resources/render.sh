#!/bin/sh
# Redraws the program's pictures from their SVG sources (ImageMagick).
# Run from anywhere; writes the PNGs next to this script.
set -eu
cd "$(dirname "$0")"
im=/usr/bin/convert
[ -x "$im" ] || im=convert
render() { # source size output
    "$im" -background none -density 96 "$1" -resize "$2x$2" -define png:color-type=6 "PNG32:$3"
}
render drop_light.svg 600 drop_light.png
render drop_dark.svg 600 drop_dark.png
render imgIcon64.svg 64 imgIcon64.png
"$im" -background none -density 192 imgIcon64.svg -resize 128x128 -define png:color-type=6 PNG32:imgIcon64@2x.png
