#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the window and desktop icon PNGs from their SVG sources.
# The PNGs are kept in the repository, so building never needs this; run it again
# after changing an icon SVG. Needs rsvg-convert (Debian package librsvg2-bin).
#   16 px  <- icons/pruvel-16.svg  (drawn pixel by pixel)
#   32 px  <- icons/pruvel-32.svg  (drawn on the 32 px grid)
#   48 px and up <- icons/pruvel.svg
set -euo pipefail
cd "$(dirname "$0")/icons"
rsvg-convert -w 16 -h 16 pruvel-16.svg -o pruvel-16.png
rsvg-convert -w 32 -h 32 pruvel-32.svg -o pruvel-32.png
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" pruvel.svg -o "pruvel-$size.png"
done
