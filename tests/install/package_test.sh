#!/usr/bin/env bash
# The Debian packages: `cpack -G DEB` of the build into a scratch folder,
# then dpkg-deb shows each package's files and dependencies; the runtime
# package, unpacked, runs from its own folders with the player's resources
# intact; each package has its share/doc files and the runtime's man page
# names the packaged folders. With ZX_TEST_APT_INSTALL=1 (as root, on a
# machine to spare) the packages are also installed with apt, used, and
# removed again.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$1
SOURCE=$2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
expect_has() { grep -qF -- "$2" <<<"$1" || fail "$3: [$2] not in [$1]"; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >/dev/null
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
RUNTIME="$WORK/out/zorbanex_${version}-${release}_amd64.deb"
DEV="$WORK/out/zorbanex-dev_${version}-${release}_all.deb"
[ -f "$RUNTIME" ] && [ -f "$DEV" ] || { ls "$WORK/out" >&2; fail "packages not made"; exit 1; }

# Files of each package.
files=$(dpkg-deb -c "$RUNTIME" | awk '{print $6}')
for f in ./usr/bin/zorbanex ./usr/bin/zorbanex-player ./usr/lib/zorbanex/fmod.so \
         ./usr/lib/zorbanex/plugins/zug.so ./usr/share/man/man1/zorbanex.1.gz \
         ./usr/share/man/man1/zorbanex-player.1.gz ./usr/share/applications/zorbanex.desktop \
         ./usr/share/mime/packages/zorbanex.xml ./usr/share/icons/hicolor/256x256/apps/zorbanex.png \
         ./usr/share/doc/zorbanex/README.md ./usr/share/doc/zorbanex/document_json.md \
         ./usr/share/doc/zorbanex/copyright ./usr/share/doc/zorbanex/changelog.Debian.gz; do
  grep -qxF "$f" <<<"$files" || fail "$f not in the runtime package"
done
grep -q '^\./usr/include/' <<<"$files" && fail "SDK headers in the runtime package"
dev_files=$(dpkg-deb -c "$DEV" | awk '{print $6}')
for f in ./usr/include/zorbanex/classes/plugin_api.h ./usr/include/zorbanex/document/effect.h \
         ./usr/lib/cmake/Zorbanex/ZorbanexConfig.cmake ./usr/lib/cmake/Zorbanex/ZorbanexTargets.cmake \
         ./usr/lib/cmake/Zorbanex/ZorbanexPlugin.cmake ./usr/share/doc/zorbanex/plugins.md \
         ./usr/share/doc/zorbanex-dev/copyright ./usr/share/doc/zorbanex-dev/changelog.Debian.gz; do
  grep -qxF "$f" <<<"$dev_files" || fail "$f not in the -dev package"
done
grep -q '^\./usr/bin/' <<<"$dev_files" && fail "programs in the -dev package"

# Dependencies: computed from the binaries for the runtime, the runtime
# itself for the SDK.
depends=$(dpkg-deb -f "$RUNTIME" Depends)
for lib in libc6 libsdl2-2.0-0 libmpg123-0 libopenjp2-7 libpng16-16 libstdc++6 libgl1 libgl1-mesa-dri; do
  expect_has "$depends" "$lib" "runtime dependencies"
done
expect_has "$(dpkg-deb -f "$DEV" Depends)" "zorbanex (= $version-$release)" "-dev dependencies"
expect_has "$(dpkg-deb -f "$RUNTIME" Package)" "zorbanex" "runtime package name"
echo "zorbanex Depends: $depends"

# Unpacked anywhere, the programs run; the packed player kept its resources
# (the package strips the other binaries, never it).
dpkg-deb -x "$RUNTIME" "$WORK/un packed"
X="$WORK/un packed/usr"
[ "$("$X/bin/zorbanex" --version)" == "zorbanex $version" ] || fail "unpacked zorbanex --version"
(cd "$WORK" && "$X/bin/zorbanex-player" /em) || fail "the packaged player could not write its demo"
head -c 14 "$X/bin/demo.dmo" 2>/dev/null | grep -qF "TIRNA|ZORBANEX" || fail "the packaged player carries no demo"

# The man page was written by the staged program, yet names the folders of
# the installed package, and the build's nowhere.
expect_has "$(dpkg-deb --fsys-tarfile "$DEV" | tar -xO ./usr/share/doc/zorbanex-dev/changelog.Debian.gz | gzip -dc)" \
  "zorbanex-dev ($version-$release)" "changelog of the -dev package"
man_text=$(gzip -dc "$X/share/man/man1/zorbanex.1.gz" | sed -E 's/\\f[BIRP]//g; s/\\[,/]//g; s/\\-/-/g')
expect_has "$man_text" "/usr/lib/zorbanex/plugins (installed)" "plug-in folder in the packaged man page"
for leak in _CPack_Packages "$BUILD" "$WORK"; do
  [[ "$man_text" != *"$leak"* ]] || fail "the packaged man page names [$leak]"
done

if [ "${ZX_TEST_APT_INSTALL:-0}" == 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "$RUNTIME" "$DEV" >/dev/null
  listed=$(dpkg -L zorbanex zorbanex-dev)
  [ "$(zorbanex --version)" == "zorbanex $version" ] || fail "installed zorbanex --version"
  cp -r "$SOURCE/examples/plugin" "$WORK/example"
  cmake -S "$WORK/example" -B "$WORK/example/build" >/dev/null && cmake --build "$WORK/example/build" >/dev/null ||
    fail "the example does not build against the installed -dev package"
  apt-get remove --purge -y -qq zorbanex-dev zorbanex >/dev/null
  while read -r path; do
    [ -f "$path" ] && fail "$path left behind after removal"
  done <<<"$listed"
  dpkg -s zorbanex >/dev/null 2>&1 && fail "zorbanex still installed"
fi

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed" >&2; exit 1; }
echo "package: ok"
