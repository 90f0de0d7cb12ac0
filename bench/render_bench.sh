#!/usr/bin/env bash
# Offline rendering speed: `zorbanex render` of a 30-second, 640x480 document
# with five R-Odava effects on three layers (two JPEG pictures, animated
# position, rotation, scale and tint, blending, a border, a blur trail) and a
# 30-second MP3, to numbered PNG frames and to an MP4 with the soundtrack.
# Prints frames per second for both; compare against real time (30 fps) and
# the whole-pipeline figure of about 80 fps this machine class reaches.
#
#   bench/render_bench.sh [BUILD_DIR]     (default: build)
# Needs ffmpeg, sox and lame (scripts/install-deps installs them).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
ZORBANEX="$BUILD/tools/zorbanex"
[ -x "$ZORBANEX" ] || { echo "render_bench: no $ZORBANEX (build the zorbanex target first)" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

ffmpeg -v error -y -f lavfi -i testsrc=size=640x480:rate=1 -frames:v 1 -q:v 3 sky.jpg
ffmpeg -v error -y -f lavfi -i mandelbrot=size=512x512:rate=1 -frames:v 1 -q:v 3 fractal.jpg
sox -n -r 44100 -c 2 -b 16 music.wav synth 30 sine 220 sine 330
lame --quiet -b 128 music.wav music.mp3

# 61440 ticks at 120 bpm x 4 (2048 ticks a second): 30 seconds, 900 frames.
cat > demo.json <<'JSON'
{
  "music": "music.mp3",
  "files": [{"label": "sky", "class_name": "JPG Image", "body": {"source": "sky.jpg"}},
            {"label": "fractal", "class_name": "JPG Image", "body": {"source": "fractal.jpg"}}],
  "scene": {"width": 640, "height": 480, "length": 61440, "layout_color": [0.05, 0.05, 0.1, 1],
    "layers": [
      {"name": "top", "span": {"on": [[0, 61440]]}, "effects": [
        {"class_name": "R-Odava", "name": "spinner", "span": {"on": [[0, 61440]]}, "groups": [
          {"name": "Transform", "params": [
            {"name": "Position", "keys": [[0, [160, 120]], [30720, [480, 360]], [61440, [160, 120]]], "interp": "smooth"},
            {"name": "Rotation", "keys": [[0, 0], [61440, 720]], "interp": "linear"},
            {"name": "Scale", "value": [0.4, 0.4]}]},
          {"name": "Attributes", "params": [{"name": "Image Source", "file": "fractal"},
            {"name": "Fill Color", "keys": [[0, [1, 1, 1, 1]], [30720, [1, 0.5, 0.2, 1]], [61440, [1, 1, 1, 1]]],
             "interp": "linear"}]},
          {"name": "Render", "params": [{"name": "Blending", "value": 1}, {"name": "CullFace", "value": 0}]},
          {"name": "Blur", "params": [{"name": "Enabled", "value": 1}, {"id": 7, "value": 1}, {"id": 8, "value": 6}]}]},
        {"class_name": "R-Odava", "name": "framed", "span": {"on": [[2048, 61440]]}, "groups": [
          {"name": "Transform", "params": [
            {"name": "Position", "keys": [[0, [480, 120]], [61440, [160, 360]]], "interp": "linear"},
            {"name": "Rotation", "keys": [[0, 0], [61440, -360]], "interp": "linear"},
            {"name": "Scale", "value": [0.3, 0.3]}]},
          {"name": "Attributes", "params": [{"name": "Image Source", "file": "sky"}]},
          {"name": "Render", "params": [{"name": "CullFace", "value": 0}]},
          {"name": "Border", "params": [{"name": "Border", "value": 1}, {"name": "Size", "value": 8},
                                        {"name": "Color", "value": [1, 1, 0, 1]}]}]}
      ]},
      {"name": "middle", "span": {"on": [[0, 61440]]}, "effects": [
        {"class_name": "R-Odava", "name": "drift", "span": {"on": [[0, 61440]]}, "groups": [
          {"name": "Transform", "params": [
            {"name": "Position", "keys": [[0, [100, 240]], [61440, [540, 240]]], "interp": "linear"},
            {"name": "Scale", "keys": [[0, [0.3, 0.3]], [30720, [0.6, 0.6]], [61440, [0.3, 0.3]]], "interp": "smooth"}]},
          {"name": "Attributes", "params": [{"name": "Image Source", "file": "sky"}, {"name": "Fill Color", "value": [1, 1, 1, 0.6]}]},
          {"name": "Render", "params": [{"name": "Blending", "value": 1}, {"name": "CullFace", "value": 0}]}]},
        {"class_name": "R-Odava", "name": "tile", "span": {"on": [[0, 61440]]}, "groups": [
          {"name": "Transform", "params": [
            {"name": "Position", "value": [320, 240]},
            {"name": "Rotation", "keys": [[0, 0], [61440, 90]], "interp": "linear"},
            {"name": "Scale", "value": [0.5, 0.5]}]},
          {"name": "Attributes", "params": [{"name": "Image Source", "file": "fractal"}]},
          {"name": "Render", "params": [{"name": "CullFace", "value": 0}]}]}
      ]},
      {"name": "back", "span": {"on": [[0, 61440]]}, "effects": [
        {"class_name": "R-Odava", "name": "backdrop", "span": {"on": [[0, 61440]]}, "groups": [
          {"name": "Transform", "params": [{"name": "Position", "value": [320, 240]}]},
          {"name": "Attributes", "params": [{"name": "Image Source", "file": "sky"}, {"name": "Fill Color", "value": [0.5, 0.5, 0.6, 1]}]},
          {"name": "Render", "params": [{"name": "CullFace", "value": 0}]}]}
      ]}
    ]}
}
JSON
"$ZORBANEX" build demo.json -o demo.dmo

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
# Wall time gives the frame rate; user + system time (ffmpeg included) shows
# the work per frame, which a busy machine does not change.
TIMEFORMAT='%R %U %S'
for output in frames demo.mp4; do
  times=$( { time "$ZORBANEX" render demo.dmo -o "$output" --quiet; } 2>&1 )
  read -r real user sys <<<"$times"
  awk -v r="$real" -v u="$user" -v s="$sys" -v o="$output" 'BEGIN {
    printf "render to %-9s 900 frames in %6.2f s: %6.1f fps; CPU %5.1f ms a frame\n", o, r, 900 / r, (u + s) * 1000 / 900 }'
done
ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 demo.mp4 |
  awk '{ printf "video frames in demo.mp4: %s\n", $1 }'
