#!/bin/sh
# Makes the reading steps' test pictures with real encoders and reads each
# back with the tools that are installed. Needs dmtxwrite (dmtx-utils), zint
# and ImageMagick with the DejaVu Sans font (fonts-dejavu-core); dmtxread,
# zbarimg (zbar-tools) and tesseract (tesseract-ocr) for the cross-check.
# The pictures are committed: the tests need none of these tools.
set -eu
cd "$(dirname "$0")"
CONVERT=${CONVERT:-convert}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

gray() { "$CONVERT" "$1" -colorspace Gray -depth 8 -strip -define png:color-type=0 -define png:bit-depth=8 "$2"; }

# Data Matrix: ASCII, UTF-8 bytes, turned by 30 degrees, colour of odd width.
printf 'Lumora DM 2026' | dmtxwrite -d 4 -m 8 -o "$tmp/dm.png"
gray "$tmp/dm.png" dm_ascii.png
printf 'Größe 温度' | dmtxwrite -d 4 -m 8 -o "$tmp/dmu.png"
gray "$tmp/dmu.png" dm_utf8.png
"$CONVERT" dm_ascii.png -background white -rotate 30 "$tmp/dmr.png"
gray "$tmp/dmr.png" dm_rotated.png
"$CONVERT" dm_ascii.png -bordercolor '#3060c0' -border 7x4 -gravity east -splice 1x0 -type TrueColor -depth 8 \
  -strip "PNG24:dm_colour_odd.png"

# Bar codes: EAN-13, Code 128, Code 39, QR, two codes in one picture, and a
# Code 128 holding a zero byte above an EAN-13.
zint -b 13 --scale=2 -d '590123412345' -o "$tmp/ean.png"
gray "$tmp/ean.png" ean13.png
zint -b 20 --scale=2 -d 'LUMORA-128' -o "$tmp/c128.png"
gray "$tmp/c128.png" code128.png
zint -b 8 --scale=2 -d 'CODE39' -o "$tmp/c39.png"
gray "$tmp/c39.png" code39.png
zint -b 58 --scale=4 -d 'https://lumora.example/qr' -o "$tmp/qr.png"
gray "$tmp/qr.png" qr.png
"$CONVERT" ean13.png qr.png -background white -gravity center +append -bordercolor white -border 20 "$tmp/two.png"
gray "$tmp/two.png" two_codes.png
zint -b 20 --scale=2 --esc -d 'AB\0CD' -o "$tmp/cz.png"
gray "$tmp/cz.png" "$tmp/czg.png"
"$CONVERT" "$tmp/czg.png" ean13.png -background white -gravity center -append -bordercolor white -border 20 \
  "$tmp/zero.png"
gray "$tmp/zero.png" zero_byte.png

# Printed text: two lines, and three bands of which the middle one is blank.
"$CONVERT" -size 520x120 xc:white -font "$FONT" -pointsize 30 -fill black \
  -annotate +20+45 'LUMORA READS TEXT' -annotate +20+95 'Line two 2026' "$tmp/t.png"
gray "$tmp/t.png" text_lines.png
"$CONVERT" -size 420x240 xc:white -font "$FONT" -pointsize 30 -fill black \
  -annotate +20+50 'FIRST BAND' -annotate +20+210 'THIRD BAND' "$tmp/b.png"
gray "$tmp/b.png" text_bands.png

# Cross-check with the readers that are installed.
if command -v dmtxread >/dev/null; then
  for f in dm_ascii dm_utf8 dm_rotated dm_colour_odd; do printf '%s: ' $f; dmtxread -n $f.png; echo; done
fi
if command -v zbarimg >/dev/null; then
  for f in ean13 code128 code39 qr two_codes zero_byte; do echo "$f:"; zbarimg -q $f.png 2>/dev/null | od -c | sed -n 1,3p || true; done
fi
if command -v tesseract >/dev/null; then
  for f in text_lines text_bands; do echo "$f:"; tesseract $f.png - 2>/dev/null; done
fi
