#!/usr/bin/env bash
# Draws the fallback icons of res/icons (used where the desktop's icon theme
# has none) at 1x and 2x with ImageMagick. The PNGs are committed; run this
# only to change them.
set -euo pipefail
cd "$(dirname "$0")/../res/icons"
font=DejaVu-Sans-Bold

# icon NAME COLOUR GLYPH: a rounded tile with a white glyph.
icon() {
  local name=$1 colour=$2 glyph=$3
  for scale in 1 2; do
    local size=$((16 * scale)) out=$name.png
    [[ $scale == 2 ]] && out=$name@2x.png
    convert -size ${size}x${size} xc:none -fill "$colour" \
      -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $((3 * scale)),$((3 * scale))" \
      -fill white -font $font -pointsize $((11 * scale)) -gravity center -annotate +0+0 "$glyph" \
      -strip "$out"
  done
}
# dot NAME COLOUR: a status disc.
dot() {
  local name=$1 colour=$2
  for scale in 1 2; do
    local size=$((16 * scale)) out=$name.png
    [[ $scale == 2 ]] && out=$name@2x.png
    convert -size ${size}x${size} xc:none -fill "$colour" -stroke '#00000060' -strokewidth $scale \
      -draw "circle $((size / 2)),$((size / 2)) $((size / 2)),$((2 * scale))" -strip "$out"
  done
}

icon exit '#8a2b2b' 'x'
icon virtual-port '#2b6a8a' 'C'
icon connection-status '#2b8a56' 'i'
icon search '#6a6a6a' '?'
icon help '#3b5bab' '?'
icon large-icons '#6a5a2b' '#'
icon details '#6a5a2b' '='
icon list '#6a5a2b' '-'
icon stop '#b03a2e' 'X'
icon refresh '#2b8a56' 'R'
icon modify-view '#6a6a6a' 'M'
icon folder '#c08a2b' 'F'
icon view '#2b6a8a' 'V'
dot level-good '#2faa4f'
dot level-warning '#e0b020'
dot level-error '#d0342c'
dot level-update '#3b7bdb'

# The program icon: 32 and 64 for the window, 256 for the desktop.
for size in 32 64 256; do
  out=corvane-$size.png
  convert -size ${size}x${size} xc:none -fill '#1f5f8b' \
    -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $((size / 6)),$((size / 6))" \
    -fill white -font $font -pointsize $((size * 5 / 8)) -gravity center -annotate +0+0 'C' -strip "$out"
done
# The window icon by the worst device status: the program icon with a status disc.
for level in warning:'#e0b020' error:'#d0342c' unknown:'#8a8a8a'; do
  name=${level%%:*} colour=${level#*:}
  for size in 32 64; do
    d=$((size * 3 / 8))
    convert corvane-$size.png -fill "$colour" -stroke white -strokewidth $((size / 32)) \
      -draw "circle $((size - d / 2 - 1)),$((size - d / 2 - 1)) $((size - 2)),$((size - d / 2 - 1))" \
      -strip corvane-$name-$size.png
  done
done
