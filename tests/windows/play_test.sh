#!/usr/bin/env bash
# `zorbanex.exe play` under Wine as an author uses it: the viewer's window
# opens titled after the document, Space pauses and Right steps a beat with
# the pixels showing exactly the tick it says, an edit of the watched JSON
# shows without a restart at the same time, and Escape ends it with 0. The
# document's one effect paints the tick it is drawn at: red = tick / 256,
# green = tick % 256; blue tells the two versions of the document apart.
set -euo pipefail
build=$1
. "$(dirname "$0")/window_search.sh"
fail() { echo "FAIL: $*" >&2; [ -f "${work:-}/out.txt" ] && tr -d '\r' <"$work/out.txt" >&2; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

document() { # blue (0..255)
  python3 - "$1" <<'PY'
import sys
length, blue = 4096, int(sys.argv[1]) / 255
keys = ",".join(f"[{k * 256},[{k / 255},0,{blue},1]],[{k * 256 + 255},[{k / 255},1,{blue},1]]"
                for k in range(length // 256))
span = '{"start":0,"on":[[0,%d]]}' % length
print('{"format":"zorbanex-document","format_version":1,"music":"tune.mp3","scene":{"name":"play test",'
      '"width":320,"height":240,"length":%d,"beats_per_min":120,"tick_rate_factor":1,"timing_word":4,'
      '"label_factor":1,"layout_color":[0,0,0,1],"markers":[{"time":1024,"name":"verse"}],'
      '"layers":[{"name":"ramp","span":%s,"effects":[{"class_name":"Zug Flash","name":"ticks","span":%s,'
      '"groups":[{"name":"Attributes","params":[{"name":"Color","interp":"linear","keys":[%s]}]}]}]}]}}'
      % (length, span, span, keys))
PY
}
# Written beside and renamed over, as editors save.
save() { document "$1" >doc.json.new && mv doc.json.new doc.json; }
save 0
sox -n -r 44100 -c 2 -b 16 tune.wav synth 9 sine 440 && lame --quiet -b 128 tune.wav tune.mp3 && rm tune.wav

# Wine may give the window a new X window (a new id) while it lives, so
# every use looks it up again.
find_window() { wait_window '^doc\.json - Zorbanex Player$' 30 || fail "no window titled \"doc.json - Zorbanex Player\""; }
# The window's centre pixel as "r g b".
centre() {
  eval "$(xdotool getwindowgeometry --shell "$(find_window)")"
  ffmpeg -loglevel error -f x11grab -video_size 1x1 -i "$DISPLAY+$((X + WIDTH / 2)),$((Y + HEIGHT / 2))" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}
# Waits for the n-th line matching the pattern; prints it.
line() { # pattern n
  for _ in $(seq 1 200); do
    found=$(tr -d '\r' <out.txt | grep -E "$1" | sed -n "$2p" || true)
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.1
  done
  fail "no line $2 matching \"$1\""
}
# Types a key, waits for the n-th pause line, and checks the picture shows
# that line's tick in the given blue; prints the tick.
key_tick() { # key n blue
  xdotool key --window "$(find_window)" "$1"
  tick=$(line 'paused at .* tick [0-9]+' "$2" | sed -E 's/.* tick ([0-9]+).*/\1/')
  sleep 0.5 # a frame drawn after the key
  shown=$(centre)
  [ "$shown" = "$((tick / 256)) $((tick % 256)) $3" ] ||
    fail "after $1 the viewer says tick $tick but shows \"$shown\""
  echo "$tick"
}

ZORBANEX_MESSAGES=stderr wine "$build/zorbanex.exe" play doc.json --watch --from verse --no-overlay >out.txt 2>&1 &
pid=$!
wait_window '^doc\.json - Zorbanex Player$' 60 >/dev/null || fail "no window titled \"doc.json - Zorbanex Player\""
grep -q "no sound library" out.txt && fail "the sound library beside the program was not found"
sleep 1
paused=$(key_tick space 1 0)
[ "$paused" -ge 1024 ] || fail "paused at $paused, before the verse it started from"
stepped=$(key_tick Right 2 0)
[ "$stepped" -eq $((paused + 256)) ] || fail "Right went from $paused to $stepped, not one beat"
echo "ok: the window opened, Space paused at tick $paused and Right stepped to $stepped, as the pixels show"

save 255
line 'reloaded "doc.json"' 1 >/dev/null
sleep 0.5
[ "$(centre)" = "$((stepped / 256)) $((stepped % 256)) 255" ] || fail "the edit does not show at tick $stepped: $(centre)"
echo "ok: the edit showed at the same time"

xdotool key --window "$(find_window)" Escape
for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the viewer"
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" -eq 0 ] || fail "the viewer ended with $rc after Escape"
echo "ok: Escape ended it with 0"
