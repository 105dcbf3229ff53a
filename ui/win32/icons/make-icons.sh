#!/usr/bin/env bash
# Draws the stub's four icons with ImageMagick and writes them as .ico files with
# a 16 x 16 and a 32 x 32 image in 8-bit colour (small, because every byte of
# the icons is in every package):
#   101 the program: a parcel with an arrow into it
#   102 the password questions: a key
#   103 the replace question: two sheets with arrows between them
#   104 the valid signature: a seal with a tick
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

draw() {
  local number=$1
  shift
  convert -size 48x48 xc:none "$@" "$work/$number.png"
  convert "$work/$number.png" -resize 16x16 "$work/$number-16.png"
  convert "$work/$number.png" -resize 32x32 "$work/$number-32.png"
  convert "$work/$number-16.png" "$work/$number-32.png" -colors 64 "icon$number.ico"
}

draw 101 -fill '#c8913c' -stroke '#6b4a1a' -strokewidth 2 -draw 'rectangle 6,18 42,44' \
  -fill '#e0ad5c' -draw 'polygon 6,18 14,8 34,8 42,18' \
  -stroke none -fill '#1f5fbf' -draw 'polygon 18,20 30,20 30,30 36,30 24,41 12,30 18,30'
draw 102 -fill '#e8c21c' -stroke '#7a6206' -strokewidth 2 -draw 'circle 15,24 15,13' \
  -draw 'rectangle 24,21 44,27' -draw 'rectangle 36,27 40,34' -draw 'rectangle 30,27 33,32' \
  -fill none -draw 'circle 13,24 13,20'
draw 103 -fill '#ffffff' -stroke '#404040' -strokewidth 2 -draw 'rectangle 4,4 26,32' \
  -draw 'rectangle 20,16 42,44' -stroke '#1f8f3f' -strokewidth 3 -draw 'line 10,38 16,38' \
  -draw 'line 32,10 38,10' -fill '#1f8f3f' -stroke none -draw 'polygon 14,34 14,42 8,38' \
  -draw 'polygon 34,6 34,14 40,10'
draw 104 -fill '#c0282d' -stroke '#6d0f12' -strokewidth 2 -draw 'circle 24,20 24,4' \
  -stroke none -draw 'polygon 14,32 10,46 18,41 22,46 22,34' -draw 'polygon 34,32 38,46 30,41 26,46 26,34' \
  -stroke '#ffffff' -strokewidth 4 -fill none -draw 'polyline 16,20 22,27 33,13'
