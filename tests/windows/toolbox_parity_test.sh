#!/usr/bin/env bash
# The Windows toolbox under Wine against the Linux one: `eval` gives the same
# JSON for a table of documents and times, `dump` the same text, and
# `render --at` the same picture, and `pack` the same player.
set -euo pipefail
build=$1 host=$2 source=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

win() { wine "$build/zorbanex.exe" --plugins "$build" "$@"; }
lin() { "$host/tools/zorbanex" --plugins "$host" "$@"; }

# Document, then times to evaluate it at.
cases=(
  "$host/demo/kestrune.dmo|0 2.5 8192T 01:00"
  "$source/fuzz/corpus/build/rodava.json|0 1"
  "$source/fuzz/corpus/build/nested.json|0 1.5"
  "$source/fuzz/corpus/build/pictures.json|0"
  "$source/fuzz/corpus/build/minimal.json|0"
)
n=0
for c in "${cases[@]}"; do
  doc=${c%%|*}
  for at in ${c#*|}; do
    lin eval "$doc" --at "$at" >"$work/linux.json" || fail "Linux eval $doc --at $at"
    win eval "$doc" --at "$at" | tr -d '\r' >"$work/windows.json" || fail "Windows eval $doc --at $at"
    diff -u "$work/linux.json" "$work/windows.json" >&2 || fail "eval $doc --at $at differs"
    n=$((n + 1))
  done
  lin dump "$doc" >"$work/linux.dump" && win dump "$doc" | tr -d '\r' >"$work/windows.dump" ||
    fail "dump $doc"
  diff -q "$work/linux.dump" "$work/windows.dump" >&2 || fail "dump $doc differs"
done
echo "ok: eval agrees on $n document times, dump on ${#cases[@]} documents"

# The same frame drawn by both: Mesa's llvmpipe on both sides, through WGL
# under Wine and EGL on Linux.
doc=$host/demo/kestrune.dmo
lin render "$doc" --at 8.25 -o "$work/linux.png" >/dev/null 2>&1 || fail "Linux render"
win render "$doc" --at 8.25 -o "$work/windows.png" >/dev/null 2>&1 || fail "Windows render"
for side in linux windows; do
  ffmpeg -loglevel error -y -i "$work/$side.png" -f rawvideo -pix_fmt rgb24 "$work/$side.rgb"
done
[ "$(stat -c %s "$work/linux.rgb")" = "$(stat -c %s "$work/windows.rgb")" ] || fail "the pictures differ in size"
if cmp -s "$work/linux.rgb" "$work/windows.rgb"; then
  echo "ok: render --at 8.25 gives identical pixels"
else
  # cmp -l lists differing bytes in octal; the largest difference tells
  # rounding from a wrong picture.
  read -r count largest < <(cmp -l "$work/linux.rgb" "$work/windows.rgb" | awk '
    { a = strtonum("0" $2); b = strtonum("0" $3); d = a > b ? a - b : b - a; if (d > m) m = d; n++ }
    END { print n, m }')
  echo "render --at 8.25: $count bytes differ, largest channel difference $largest"
  [ "$largest" -le 2 ] || fail "the pictures differ by up to $largest"
fi

# pack gives the same Windows player on both systems.
pack_args=(--demo "$host/demo/kestrune.dmo" --music "$host/demo/kestrune.mp3"
           --fmod "$build/fmod.dll" --zug "$build/zug.dll" --picture "$host/demo/pictures/emblem.ppm"
           --title kestrune --base "$build/demo/zorbanex-player-stripped.exe")
lin pack "${pack_args[@]}" -o "$work/linux.exe" >/dev/null 2>&1 || fail "Linux pack"
win pack "${pack_args[@]}" -o "$work/windows.exe" >/dev/null 2>&1 || fail "Windows pack"
cmp "$work/linux.exe" "$work/windows.exe" || fail "the players packed on Linux and on Windows differ"
echo "ok: pack makes the same Windows player on both systems"
