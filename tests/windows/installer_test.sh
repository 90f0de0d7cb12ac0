#!/usr/bin/env bash
# The installer under Wine: a silent install puts the programs under the
# chosen folder, a Start-menu entry and the .dmo file type in place; the
# uninstaller removes all of it and leaves nothing behind.
set -euo pipefail
installer=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$installer" ] || fail "no installer at $installer"

target='C:\ZorbanexTest'
dir=$(winepath -u "$target")
rm -rf "$dir"
wine "$installer" /S "/D=$target" || fail "the installer exited $?"
for f in zorbanex.exe zorbanex-player.exe zorbanex-engine.dll fmod.dll plugins/zug.dll uninstall.exe; do
  [ -f "$dir/$f" ] || fail "$f was not installed"
done
wine "$dir/zorbanex.exe" --version >/dev/null || fail "the installed toolbox does not start"
# The installed toolbox registers the effect library installed beside it.
classes=$(wine "$dir/zorbanex.exe" classes | tr -d '\r') || fail "the installed toolbox cannot list its classes"
grep -q '"Zug Flash" .*\\plugins\\zug\.dll' <<<"$classes" || fail "the installed toolbox misses its plug-ins: $classes"
query() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r'; }
query 'HKLM\Software\Classes\.dmo' | grep -q Zorbanex.Document || fail ".dmo is not registered"
query 'HKLM\Software\Classes\Zorbanex.Document\shell\open\command' | grep -q 'zorbanex.exe" play' ||
  fail "the open command of .dmo is missing"
menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Zorbanex')
[ -f "$menu/Zorbanex Player.lnk" ] || fail "no Start-menu entry"
echo "ok: installed, registered, in the Start menu"

# _?= runs the uninstaller in place, so the call waits for it.
wine "$dir/uninstall.exe" /S "_?=$target" || fail "the uninstaller exited $?"
rm -f "$dir/uninstall.exe" # in-place runs cannot delete themselves
[ ! -e "$dir" ] || [ -z "$(ls -A "$dir")" ] || fail "files left after uninstalling: $(ls -A "$dir")"
rmdir "$dir" 2>/dev/null || true
[ ! -e "$menu" ] || fail "the Start-menu folder is left"
wine reg query 'HKLM\Software\Classes\Zorbanex.Document' >/dev/null 2>&1 && fail "the file type is left"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbanex' >/dev/null 2>&1 &&
  fail "the uninstall entry is left"
wine reg query 'HKLM\Software\Zorbanex' >/dev/null 2>&1 && fail "the install folder key is left"
echo "ok: uninstalled, nothing left"
