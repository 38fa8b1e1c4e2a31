#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo, builds the Debian package,
# unpacks it and runs the programs it holds: kalderyn-cli measures a small folder,
# the window program starts on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
desktop-file-validate resources/com.morvantis.Kalderyn.desktop
appstreamcli validate --no-net resources/com.morvantis.Kalderyn.metainfo.xml

cmake --preset default >/dev/null
cmake --build --preset default
rm -f build/kalderyn_*.deb
(cd build && cpack -G DEB)
deb=$(echo build/kalderyn_*.deb)
dpkg-deb --info "$deb"

# On the build's disk, not a tmpfs: the files measured must be really read.
work=$(mktemp -d -p build package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
fail() { echo "package.sh: $*" >&2; exit 1; }

for exe in kalderyn kalderyn-cli; do
    [ -x "$usr/bin/$exe" ] || fail "$exe missing from the package"
    ! readelf -d "$usr/bin/$exe" | grep -Eq 'RPATH|RUNPATH' || fail "$exe has a RUNPATH"
    ! ldd "$usr/bin/$exe" | grep -q 'not found' || fail "$exe misses a library"
done
for file in share/applications/com.morvantis.Kalderyn.desktop share/metainfo/com.morvantis.Kalderyn.metainfo.xml \
            share/icons/hicolor/scalable/apps/com.morvantis.Kalderyn.svg share/man/man1/kalderyn.1.gz \
            share/man/man1/kalderyn-cli.1.gz share/bash-completion/completions/kalderyn-cli; do
    [ -s "$usr/$file" ] || fail "$file missing from the package"
done
for size in 16 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/com.morvantis.Kalderyn.png"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "no $size px icon"
done
dpkg-deb --field "$deb" Depends | grep -q 'qt6-qpa-plugins' || fail "qt6-qpa-plugins not in Depends"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "library dependencies not computed"

"$usr/bin/kalderyn-cli" --version
mkdir "$work/files"
for i in 1 2 3 4; do head -c 2097152 /dev/urandom > "$work/files/test$i.bin"; done
status=0
"$usr/bin/kalderyn-cli" --folder "$work/files" --json > "$work/result.json" || status=$?
cat "$work/result.json"
# 3 means the reading was too fast to time, which a fast disk may do: the program still ran.
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "kalderyn-cli --folder ended with $status"
grep -q '"bytes": 8388608,' "$work/result.json" || fail "kalderyn-cli did not read the 8 MiB"
"$usr/bin/kalderyn-cli" --folder "$work/files" --lang en || [ $? -eq 3 ]

# The window program waits for its user: still running after a few seconds is a start.
status=0
HOME="$work/home" QT_QPA_PLATFORM=offscreen timeout 5 "$usr/bin/kalderyn" || status=$?
[ "$status" -eq 124 ] || fail "kalderyn ended with $status instead of running"
echo "package.sh: $deb checked"
