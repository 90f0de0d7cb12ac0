#!/usr/bin/env bash
# The installed programs, away from the build tree: `cmake --install --strip`
# into a fresh prefix whose path holds spaces, then
#   layout       every installed file, versions, man pages, desktop entry,
#                file type, icons, the SDK headers;
#   sdk          examples/plugin (and zug's sources) copied out and built
#                against that prefix alone, found by the installed toolbox through
#                ZORBANEX_PLUGINS, and a document using it drawn headless;
#                plug-ins of another API version or without entry points
#                refused by the scan, which goes on;
#   toolbox      the installed toolbox finds the installed zug with no
#                option, also when started through a link; `pack` starts
#                from the installed player, whose resources survived;
#   play         (under a display) `zorbanex play` finds the installed sound
#                library.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR [all|play]
set -euo pipefail
BUILD=$1
SOURCE=$2
MODE=${3:-all}

# Like the other window tests, play skips without a display (CTest reads
# exit code 77 as skipped).
SKIPPED=77
skip_without_display() {
  echo "install play: skipped, needs a display (run under xvfb-run)"
  exit "$SKIPPED"
}
if [ "$MODE" == play ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  skip_without_display
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX="$WORK/pre fix"
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
expect_eq() { [ "$1" == "$2" ] || fail "$3: expected [$2], got [$1]"; }
expect_has() { grep -qF -- "$2" <<<"$1" || fail "$3: [$2] not in [$1]"; }

cmake --install "$BUILD" --prefix "$PREFIX" --strip >/dev/null
ZX="$PREFIX/bin/zorbanex"

# A document of one layer on a blue layout; EFFECT is the effect's JSON.
write_document() { # FILE EFFECT
  cat >"$1" <<JSON
{"format": "zorbanex-document", "format_version": 1,
 "scene": {"name": "Main Scene", "width": 64, "height": 48, "length": 1024, "beats_per_min": 120,
   "tick_rate_factor": 4, "layout_color": [0, 0, 1, 1],
   "layers": [{"name": "one", "span": {"start": 0, "on": [[0, 1024]]},
     "effects": [{"name": "e", "span": {"start": 0, "on": [[0, 1024]]}, $2}]}]}}
JSON
}

# First pixel of a PNG as "r g b" (ffmpeg decodes it).
first_pixel() {
  ffmpeg -loglevel error -i "$1" -f rawvideo -pix_fmt rgb24 - | od -An -tu1 -N3 | xargs
}

if [ "$MODE" == play ]; then
  write_document "$WORK/flash.json" '"class_name": "Zug Flash"'
  ZUG_DIR="$PREFIX/lib/zorbanex/plugins"
  "$ZX" --plugins "$ZUG_DIR" build "$WORK/flash.json" -o "$WORK/flash.dmo"
  status=0
  err=$(ZORBANEX_MESSAGES=stderr "$ZX" --plugins "$ZUG_DIR" play "$WORK/flash.dmo" 2>&1 >/dev/null) || status=$?
  # A display named but not reachable.
  [[ "$err" != *"playing needs a display"* ]] || skip_without_display
  [ "$status" -eq 0 ] || fail "play exited with $status: $err"
  [[ "$err" != *"no sound library"* ]] || fail "play did not find the installed sound library: $err"
  [ "$FAILURES" -eq 0 ] || exit 1
  echo "install play: ok"
  exit 0
fi

# --- layout -----------------------------------------------------------------
expected_files="bin/zorbanex
bin/zorbanex-player
lib/cmake/Zorbanex/ZorbanexConfig.cmake
lib/cmake/Zorbanex/ZorbanexConfigVersion.cmake
lib/cmake/Zorbanex/ZorbanexPlugin.cmake
lib/cmake/Zorbanex/ZorbanexTargets.cmake
lib/cmake/Zorbanex/zorbanex_plugin.map
lib/zorbanex/fmod.so
lib/zorbanex/plugins/zug.so
share/applications/zorbanex.desktop"
for size in 128 16 256 32 64; do
  expected_files+="
share/icons/hicolor/${size}x${size}/apps/zorbanex.png
share/icons/hicolor/${size}x${size}/mimetypes/application-x-zorbanex-demo.png"
done
expected_files+="
share/doc/zorbanex/README.md
share/doc/zorbanex/document_json.md
share/doc/zorbanex/plugins.md
share/doc/zorbanex/copyright
share/doc/zorbanex/changelog.Debian.gz
share/doc/zorbanex-dev/copyright
share/doc/zorbanex-dev/changelog.Debian.gz
share/man/man1/zorbanex-player.1.gz
share/man/man1/zorbanex.1.gz
share/mime/packages/zorbanex.xml"
actual_files=$(cd "$PREFIX" && find . -type f -not -path './include/*' | sed 's|^\./||' | LC_ALL=C sort)
expect_eq "$actual_files" "$(LC_ALL=C sort <<<"$expected_files")" "installed files"
# The SDK headers are exactly those zug builds against in the build tree.
expect_eq "$(cd "$PREFIX/include/zorbanex" && find . -type f | LC_ALL=C sort)" \
          "$(cd "$BUILD/sdk/include/zorbanex" && find . -type f | LC_ALL=C sort)" "SDK headers"
[ -x "$PREFIX/bin/zorbanex" ] && [ -x "$PREFIX/bin/zorbanex-player" ] || fail "programs not executable"

# One version everywhere.
version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$PREFIX/lib/cmake/Zorbanex/ZorbanexConfigVersion.cmake")
[ -n "$version" ] || fail "no version in the CMake package"
expect_eq "$("$ZX" --version)" "zorbanex $version" "zorbanex --version"
expect_eq "$("$PREFIX/bin/zorbanex-player" --version)" "zorbanex-player $version" "zorbanex-player --version"
expect_has "$("$ZX" --help)" "zorbanex $version" "zorbanex --help"
expect_has "$("$PREFIX/bin/zorbanex-player" --help)" "($version)" "zorbanex-player --help"

for page in zorbanex zorbanex-player; do
  man_text=$(gzip -dc "$PREFIX/share/man/man1/$page.1.gz")
  upper=$(tr '[:lower:]' '[:upper:]' <<<"$page")
  expect_has "$man_text" ".TH $upper \"1\"" "man page of $page"
  expect_has "$man_text" "$page $version" "version in the man page of $page"
  expect_has "$man_text" '.SH "SEE ALSO"' "man page of $page"
done

# The pages are the installed programs' help: the installed plug-in folder,
# no folder of the build; a section of its own for each subcommand with its
# options (the viewer's keys in play's), exit status, environment, files.
# The roff text without its escapes for fonts, spacing and hyphens.
man_text() { gzip -dc "$PREFIX/share/man/man1/$1.1.gz" | sed -E 's/\\f[BIRP]//g; s/\\[,/]//g; s/\\-/-/g'; }
man_section() { # PAGE TITLE: the lines of one section
  man_text "$1" | awk -v title="$2" '/^\.SH / { on = ($0 == ".SH " title || $0 == ".SH \"" title "\"") } on'
}
for page in zorbanex zorbanex-player; do
  text=$(man_text "$page")
  for leak in "$BUILD" "$SOURCE" "(build tree)"; do
    [[ "$text" != *"$leak"* ]] || fail "man page of $page names [$leak]"
  done
  for title in "EXIT STATUS" ENVIRONMENT FILES; do
    [ -n "$(man_section "$page" "$title")" ] || fail "man page of $page has no $title"
  done
done
expect_has "$(man_text zorbanex)" "$PREFIX/lib/zorbanex/plugins (installed)" "plug-in folder in the man page"
expect_has "$(man_section zorbanex FILES)" "$PREFIX/lib/zorbanex/plugins/" "FILES of the man page"
subcommands=$("$ZX" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
[ -n "$subcommands" ] || fail "no subcommands in zorbanex --help"
for sub in $subcommands; do
  section=$(man_section zorbanex "ZORBANEX ${sub^^}")
  expect_has "$section" "Usage: zorbanex $sub" "man page section of $sub"
  expect_has "$section" "--help" "options in the man page section of $sub"
done
expect_has "$(man_section zorbanex "ZORBANEX RENDER")" "--output" "options of render in the man page"
for key in Space Escape Tab; do
  expect_has "$(man_section zorbanex "ZORBANEX PLAY")" "$key" "viewer keys in the man page"
done
# --help names the build tree's folders only where it runs from one.
expect_has "$("$ZX" --help)" "$PREFIX/lib/zorbanex/plugins (installed)" "installed zorbanex --help"
[[ "$("$ZX" --help)" != *"(build tree)"* ]] || fail "installed zorbanex --help names build-tree folders"
expect_has "$("$BUILD/tools/zorbanex" --help)" "$BUILD/tools (build tree)" "zorbanex --help in the build tree"

# The documentation beside them.
for doc in README.md document_json.md plugins.md; do
  [ -s "$PREFIX/share/doc/zorbanex/$doc" ] || fail "share/doc/zorbanex/$doc empty"
done
for package in zorbanex zorbanex-dev; do
  expect_has "$(gzip -dc "$PREFIX/share/doc/$package/changelog.Debian.gz")" "$package ($version-" "changelog of $package"
done

desktop=$(cat "$PREFIX/share/applications/zorbanex.desktop")
expect_has "$desktop" "Exec=zorbanex play %f" "desktop entry"
expect_has "$desktop" "MimeType=application/x-zorbanex-demo;" "desktop entry"
expect_has "$desktop" "Icon=zorbanex" "desktop entry"
out=$(desktop-file-validate "$PREFIX/share/applications/zorbanex.desktop" 2>&1) && [ -z "$out" ] ||
  fail "desktop-file-validate: $out"

# The file type compiles, with its name pattern and its 14-byte signature.
mkdir -p "$WORK/mime"
cp -r "$PREFIX/share/mime/packages" "$WORK/mime/"
out=$(update-mime-database "$WORK/mime" 2>&1) || fail "update-mime-database: $out"
[ -f "$WORK/mime/application/x-zorbanex-demo.xml" ] || fail "file type not compiled"
expect_has "$(cat "$WORK/mime/globs2")" "application/x-zorbanex-demo:*.dmo" "file type glob"
grep -qaF "TIRNA|ZORBANEX" "$WORK/mime/magic" || fail "file type signature not in the magic data"
grep -qaF "application/x-zorbanex-demo" "$WORK/mime/magic" || fail "file type not in the magic data"
sig=$(grep -o 'value="[^"]*"' "$PREFIX/share/mime/packages/zorbanex.xml" | sed 's/value="\(.*\)"/\1/')
expect_eq "${#sig}" 14 "signature length"

# Icons: PNG files of their folder's size (IHDR width and height).
for size in 16 32 64 128 256; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/zorbanex.png"
  expect_eq "$(od -An -tx1 -N8 "$icon" | xargs)" "89 50 4e 47 0d 0a 1a 0a" "PNG signature of $icon"
  expect_eq "$(od -An -tu1 -j16 -N8 "$icon" | xargs)" "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" "size of $icon"
done

# --- sdk: the example plug-in against the installed SDK only ----------------
cp -r "$SOURCE/examples/plugin" "$WORK/example src"
cmake -S "$WORK/example src" -B "$WORK/example build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null
expect_eq "$(sed -n 's/^Zorbanex_DIR:PATH=//p' "$WORK/example build/CMakeCache.txt")" \
          "$PREFIX/lib/cmake/Zorbanex" "package the example found"
cmake --build "$WORK/example build" >/dev/null
mkdir -p "$WORK/my plugins"
cp "$WORK/example build/example_tint.so" "$WORK/my plugins/"
# Only the four entry points leave the library.
expect_eq "$(nm -D --defined-only "$WORK/my plugins/example_tint.so" | awk '{print $3}' | LC_ALL=C sort | xargs)" \
  "_ZN8zxplugin12get_dll_nameEv _ZN8zxplugin13get_classdescEi _ZN8zxplugin15get_api_versionEv _ZN8zxplugin19get_classdesc_countEv get_api_version get_classdesc get_classdesc_count get_dll_name" \
  "exports of the example"

classes=$("$ZX" --plugins "$WORK/my plugins" classes)
expect_has "$classes" 'example_tint.so (0x45584d50, 0x54494e54)  family 0x01000000  "Example Tint"' "classes with --plugins"
classes=$(ZORBANEX_PLUGINS="$WORK/my plugins" "$ZX" classes)
expect_has "$classes" '"Example Tint"' "classes through ZORBANEX_PLUGINS"

# Half-transparent red over the blue layout, drawn by the example.
write_document "$WORK/tint.json" \
  '"class_name": "Example Tint", "groups": [{"name": "Tint", "params": [{"name": "Color", "value": [1, 0, 0, 0.5]}]}]'
if "$ZX" --plugins "$WORK/my plugins" build "$WORK/tint.json" -o "$WORK/tint.dmo" &&
   "$ZX" --plugins "$WORK/my plugins" render "$WORK/tint.dmo" --at 100T -o "$WORK/tint.png" 2>/dev/null; then
  expect_eq "$(first_pixel "$WORK/tint.png")" "128 0 127" "pixel drawn by the example"
  # The file type's signature is what documents begin with.
  expect_eq "$(head -c 14 "$WORK/tint.dmo")" "$sig" "file type signature of a written document"
  # Its stored form reads back: the colour survives dump.
  expect_has "$("$ZX" --plugins "$WORK/my plugins" dump "$WORK/tint.dmo" | tr -d ' \n')" \
    '"name":"Color","type":5,"flags":' "stored form of the example"
  expect_has "$("$ZX" --plugins "$WORK/my plugins" eval "$WORK/tint.dmo" --at 100T | tr -d ' \n')" \
    '"value":[1,0,0,0.5]' "colour read back from the stored form"
else
  fail "building or rendering a document with the example plug-in"
fi
# The same through ZORBANEX_PLUGINS, as a user runs it.
rm -f "$WORK/tint.png"
ZORBANEX_PLUGINS="$WORK/my plugins" "$ZX" render "$WORK/tint.dmo" --at 100T -o "$WORK/tint.png" 2>/dev/null ||
  fail "render with the example plug-in on ZORBANEX_PLUGINS"
[ ! -f "$WORK/tint.png" ] || expect_eq "$(first_pixel "$WORK/tint.png")" "128 0 127" "pixel through ZORBANEX_PLUGINS"

# zug's own sources need nothing beyond the installed SDK either.
mkdir -p "$WORK/zug src"
cp "$SOURCE"/plugins/zug/*.h "$SOURCE"/plugins/zug/*.cpp "$WORK/zug src/"
cat >"$WORK/zug src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(zug_outside LANGUAGES CXX)
find_package(Zorbanex REQUIRED)
file(GLOB sources *.cpp)
zorbanex_add_plugin(zug SOURCES ${sources})
CMAKE
cmake -S "$WORK/zug src" -B "$WORK/zug build" -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null
cmake --build "$WORK/zug build" -j2 >/dev/null
mkdir -p "$WORK/outside zug"
cp "$WORK/zug build/zug.so" "$WORK/outside zug/"
expect_eq "$("$ZX" --plugins "$WORK/outside zug" classes | grep -c '^zug.so ')" 3 "classes of zug built outside"

# Refused on load, with the loader's debug texts, and the scan goes on: a
# plug-in of another API version and a library without the entry points.
sed 's/return PLUGIN_API_VERSION;/return 6;/' "$WORK/example src/example_tint.cpp" >"$WORK/example src/old.cpp"
grep -q 'return 6;' "$WORK/example src/old.cpp" || fail "could not make the old-version plug-in"
cat >>"$WORK/example src/CMakeLists.txt" <<'CMAKE'
zorbanex_add_plugin(a_old_version SOURCES old.cpp)
add_library(b_no_entry_points MODULE no_entry_points.cpp)
set_target_properties(b_no_entry_points PROPERTIES PREFIX "")
CMAKE
echo 'extern "C" int get_api_version() { return 7; }' >"$WORK/example src/no_entry_points.cpp"
cmake -S "$WORK/example src" -B "$WORK/example build" >/dev/null
cmake --build "$WORK/example build" >/dev/null
mkdir -p "$WORK/mixed"
cp "$WORK/example build/a_old_version.so" "$WORK/example build/b_no_entry_points.so" \
   "$WORK/example build/example_tint.so" "$WORK/mixed/"
debug=$(ZORBANEX_DEBUG=1 "$ZX" --plugins "$WORK/mixed" classes 2>&1 >/dev/null)
expect_has "$debug" $'Loading plugin a_old_version.so...\nAPI version: 0.6\nFailed.' "old version refused"
expect_has "$debug" $'Loading plugin b_no_entry_points.so...\nDLL_IFACE: class_desc_count failed\nFailed.' "library without entry points refused"
expect_has "$debug" $'Loading plugin example_tint.so...\nAPI version: 0.7\n1 classes\n * Example Tint' "scan goes on"

# --- toolbox: the installed zug with no option ------------------------------
classes=$(env -u ZORBANEX_PLUGINS "$ZX" classes)
expect_has "$classes" 'zug.so' "installed zug found with no option"
mkdir -p "$WORK/links"
ln -s "$ZX" "$WORK/links/zorbanex"
classes=$(env -u ZORBANEX_PLUGINS "$WORK/links/zorbanex" classes)
expect_has "$classes" 'zug.so' "installed zug found through a link"

# `pack` starts from the installed player, which kept its resources.
# It checks that the document loads and the music decodes.
cp "$BUILD/demo/kestrune.mp3" "$WORK/music.mp3"
write_document "$WORK/flash.json" '"class_name": "Zug Flash"'
"$ZX" --plugins "$PREFIX/lib/zorbanex/plugins" build "$WORK/flash.json" -o "$WORK/flash.dmo"
mkdir -p "$WORK/packed"
"$ZX" pack --demo "$WORK/flash.dmo" --music "$WORK/music.mp3" --title packed -o "$WORK/packed/my player" >/dev/null
(cd "$WORK" && "$WORK/packed/my player" /em)
cmp "$WORK/flash.dmo" "$WORK/packed/demo.dmo" || fail "the packed player does not carry the demo"
cmp "$WORK/music.mp3" "$WORK/packed/music.mp3" || fail "the packed player does not carry the music"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed" >&2; exit 1; }
echo "install: ok"
