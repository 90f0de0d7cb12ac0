#!/usr/bin/env bash
# The packed Windows player under Wine: "/ea" writes the media exactly as
# they were packed; the setup dialog opens, Enter plays the demo in a window
# titled "Zorbanex Player 0" whose pixels change, Escape ends it with 0; and
# while it plays, its libraries exist nowhere on disk.
set -euo pipefail
build=$1 host=$2
. "$(dirname "$0")/window_search.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
player_pid=
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The player and the DLLs it runs with, but not the two it carries.
cp "$build/zorbanex-player.exe" "$work/"
for dll in "$build"/*.dll; do
  case $(basename "$dll") in fmod.dll|zug.dll) ;; *) cp "$dll" "$work/" ;; esac
done
cd "$work"

wine zorbanex-player.exe /ea || fail "/ea exited $?"
cmp demo.dmo "$host/demo/kestrune.dmo" || fail "demo.dmo differs from the packed document"
cmp music.mp3 "$host/demo/kestrune.mp3" || fail "music.mp3 differs from the packed music"
cmp fmod.dll "$build/fmod.dll" || fail "fmod.dll differs from the packed library"
cmp zug.dll "$build/zug.dll" || fail "zug.dll differs from the packed library"
rm demo.dmo music.mp3 fmod.dll zug.dll
echo "ok: /ea wrote the four files as packed"

temp_dir=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$(winepath -u "$temp_dir" 2>/dev/null)
mkdir -p "$temp_unix"
dlls_before=$(find "$temp_unix" -iname '*.dll' | sort)

wine zorbanex-player.exe &
player_pid=$!
dialog=$(wait_window '^kestrune$' 60) || fail "the setup dialog did not open"
echo "ok: setup dialog opened (window $dialog)"
sleep 1
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
xdotool key --window "$dialog" Return
window=$(wait_window '^Zorbanex Player 0$' 60) ||
  fail "no window titled \"Zorbanex Player 0\" after Enter"
echo "ok: playing in \"Zorbanex Player 0\" (window $window)"

sleep 3
shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 -f rawvideo "$1"; }
shot a.raw
sleep 1
shot b.raw
cmp -s a.raw b.raw && fail "the picture did not change in a second of playback"
echo "ok: the picture changes"

leaked=$(find . -maxdepth 1 -iname 'fmod.dll' -o -maxdepth 1 -iname 'zug.dll')
[ -z "$leaked" ] || fail "libraries written beside the program: $leaked"
dlls_after=$(find "$temp_unix" -iname '*.dll' | sort)
[ "$dlls_before" = "$dlls_after" ] || fail "libraries written to the temporary folder"
echo "ok: no library on disk during playback"

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Escape
rc=0
for _ in $(seq 1 300); do
  kill -0 "$player_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$player_pid" 2>/dev/null && fail "the player did not end after Escape"
wait "$player_pid" || rc=$?
player_pid=
[ "$rc" -eq 0 ] || fail "the player ended with $rc after Escape"
echo "ok: Escape ended the player with 0"
