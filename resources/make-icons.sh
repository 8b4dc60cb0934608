#!/usr/bin/env bash
# Makes the application icon from our own drawing: the source PNG, the Windows .ico
# (16-256 px, 8-bit RGBA) and the freedesktop PNG sizes. Run again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"

# A rounded tile with a picture on the left turning into rows of data on the right.
convert -size 256x256 xc:none \
  -fill '#2b3a67' -draw 'roundrectangle 8,8 247,247 40,40' \
  -fill '#8fb8de' -draw 'rectangle 36,64 124,192' \
  -fill '#f2c14e' -draw 'circle 66,98 80,98' \
  -fill '#3f7d20' -draw 'polygon 36,192 78,130 124,192' \
  -fill '#ffffff' -draw 'polygon 136,116 164,128 136,140' \
  -fill '#e0e6f0' -draw 'rectangle 176,64 220,80' -draw 'rectangle 176,96 220,112' \
  -draw 'rectangle 176,128 220,144' -draw 'rectangle 176,160 220,176' \
  -fill '#f2c14e' -draw 'rectangle 176,176 200,192' \
  -depth 8 -define png:color-type=6 icon-source.png

convert icon-source.png -depth 8 -define icon:auto-resize=256,128,64,48,32,16 orvantis-kelmrane.ico
for size in 16 32 48 64 128 256; do
  mkdir -p "icons/${size}x${size}"
  convert icon-source.png -resize "${size}x${size}" -depth 8 -define png:color-type=6 "icons/${size}x${size}/orvantis-kelmrane.png"
done
