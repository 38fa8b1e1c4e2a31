#!/usr/bin/env bash
# Builds the two Debian packages with Debian's build flags (the programs only, in
# build-package), then again from nothing in build-package-again, and checks that the
# two builds give the same bytes; checks them with lintian, unpacks each and checks
# what it holds: kalderyn-cli measures a small folder, the window program answers
# --help and starts on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh all

# What Debian's own packages are built with: hardening, fortified functions, full RELRO
# with immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Every date the packages hold is the newest changelog entry's: the files' times, and
# those Qt's resource compiler records.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l resources/debian/changelog -S Timestamp)
export SOURCE_DATE_EPOCH

fail() { echo "package.sh: $*" >&2; exit 1; }

build_packages() { # folder
    # The build folder's own name stays out of the programs, as the sources' folder does
    # (dpkg-buildflags maps it): the build-id is a hash over the debugging information.
    cmake --preset package -B "$1" -DCMAKE_CXX_FLAGS="$cxxflags -ffile-prefix-map=$PWD/$1=." \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
    cmake --build "$1"
    rm -f "$1"/kalderyn_*.deb "$1"/kalderyn-cli_*.deb
    (cd "$1" && cpack -G DEB >/dev/null)
}
# From nothing, twice, in two folders: the same sources give the same bytes.
rm -rf build-package build-package-again
build_packages build-package
build_packages build-package-again
for deb in build-package/*.deb; do
    again="build-package-again/$(basename "$deb")"
    if ! cmp -s "$deb" "$again"; then
        mkdir -p build-package-again/diff/a build-package-again/diff/b
        dpkg-deb -R "$deb" build-package-again/diff/a
        dpkg-deb -R "$again" build-package-again/diff/b
        diff -r build-package-again/diff/a build-package-again/diff/b >&2 || true
        diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") >&2 || true
        fail "$(basename "$deb") differs from one build to the next"
    fi
done
rm -rf build-package-again
echo "package.sh: two builds in two folders gave the same packages"
cli_deb=$(echo build-package/kalderyn-cli_*.deb)
gui_deb=$(echo build-package/kalderyn_*.deb)
[ -f "$cli_deb" ] || fail "no kalderyn-cli package"
[ -f "$gui_deb" ] || fail "no kalderyn package"
dpkg-deb --info "$cli_deb"
dpkg-deb --info "$gui_deb"

# lintian: no error, no warning; the only notes left are words of the French texts
# that its English dictionary takes for misspellings.
lintian_out=$(lintian --display-info --fail-on error,warning "$cli_deb" "$gui_deb") || {
    echo "$lintian_out" >&2
    fail "lintian found errors or warnings"
}
echo "$lintian_out"
others=$(echo "$lintian_out" | grep -v -E '^I: [^ ]+: spelling-error-in-[a-z]+ ' | grep -v '^$' || true)
[ -z "$others" ] || fail "lintian notes other than spelling: $others"

# On the build's disk, not a tmpfs: the files measured must be really read.
work=$(mktemp -d -p build-package package-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$cli_deb" "$work/cli"
dpkg-deb -x "$gui_deb" "$work/gui"

check_program() { # root exe
    local exe="$1/usr/bin/$2"
    [ -x "$exe" ] || fail "$2 missing from its package"
    ! readelf -d "$exe" | grep -Eq 'RPATH|RUNPATH' || fail "$2 has a RUNPATH"
    readelf -d "$exe" | grep -Eq 'FLAGS.*BIND_NOW' || fail "$2 is not linked with -z now"
    readelf -lW "$exe" | grep -q 'GNU_RELRO' || fail "$2 has no RELRO segment"
    ! readelf -SW "$exe" | grep -Eq '\.(symtab|debug_info|comment) ' || fail "$2 is not stripped"
    ! ldd "$exe" | grep -q 'not found' || fail "$2 misses a library"
}
check_files() { # root package file...
    local root="$1" package="$2"
    shift 2
    for file in "$@" share/doc/$package/copyright share/doc/$package/changelog.gz; do
        [ -s "$root/usr/$file" ] || fail "$file missing from $package"
    done
}

check_program "$work/cli" kalderyn-cli
check_files "$work/cli" kalderyn-cli share/man/man1/kalderyn-cli.1.gz share/bash-completion/completions/kalderyn-cli \
    share/zsh/vendor-completions/_kalderyn-cli share/fish/vendor_completions.d/kalderyn-cli.fish \
    share/doc/kalderyn-cli/kalderyn-cli.schema.json share/doc/kalderyn-cli/kalderyn-cli-results.schema.json
[ "$(cd "$work/cli/usr" && find . -type f | wc -l)" -eq 9 ] || fail "kalderyn-cli holds other files: $(cd "$work/cli/usr" && find . -type f)"
cli_depends=$(dpkg-deb --field "$cli_deb" Depends)
echo "$cli_depends" | grep -q 'libstdc++6' || fail "library dependencies of kalderyn-cli not computed"
! echo "$cli_depends" | grep -qi 'qt' || fail "kalderyn-cli depends on Qt: $cli_depends"

check_program "$work/gui" kalderyn
check_files "$work/gui" kalderyn share/applications/com.morvantis.Kalderyn.desktop \
    share/metainfo/com.morvantis.Kalderyn.metainfo.xml share/icons/hicolor/scalable/apps/com.morvantis.Kalderyn.svg \
    share/man/man1/kalderyn.1.gz
for size in 16 32 48 64 128 256; do
    png="$work/gui/usr/share/icons/hicolor/${size}x${size}/apps/com.morvantis.Kalderyn.png"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "no $size px icon"
done
[ ! -e "$work/gui/usr/bin/kalderyn-cli" ] || fail "kalderyn holds kalderyn-cli"
gui_depends=$(dpkg-deb --field "$gui_deb" Depends)
echo "$gui_depends" | grep -q 'qt6-qpa-plugins' || fail "qt6-qpa-plugins not in Depends"
echo "$gui_depends" | grep -q 'libqt6widgets6' || fail "library dependencies of kalderyn not computed"
dpkg-deb --field "$gui_deb" Recommends | grep -q 'qt6-translations-l10n' || fail "qt6-translations-l10n not recommended"
dpkg-deb --field "$gui_deb" Recommends | grep -q 'qt6-wayland' || fail "qt6-wayland not recommended"

# The desktop entry and the metainfo as installed; the metainfo's release is the version.
version=$(dpkg-deb --field "$gui_deb" Version)
[ "$(dpkg-deb --field "$cli_deb" Version)" = "$version" ] || fail "the two packages differ in version"
desktop_hints=$(desktop-file-validate "$work/gui/usr/share/applications/com.morvantis.Kalderyn.desktop" 2>&1) ||
    fail "desktop entry: $desktop_hints"
[ -z "$desktop_hints" ] || fail "desktop entry: $desktop_hints"
appstreamcli validate --no-net "$work/gui/usr/share/metainfo/com.morvantis.Kalderyn.metainfo.xml"
grep -q "<release version=\"$version\"" "$work/gui/usr/share/metainfo/com.morvantis.Kalderyn.metainfo.xml" ||
    fail "the metainfo's release is not $version"

"$work/cli/usr/bin/kalderyn-cli" --version | grep -qx "kalderyn-cli $version" || fail "kalderyn-cli --version is not $version"
mkdir "$work/files"
for i in 1 2 3 4; do head -c 2097152 /dev/urandom > "$work/files/test$i.bin"; done
status=0
"$work/cli/usr/bin/kalderyn-cli" --folder "$work/files" --json > "$work/result.json" || status=$?
cat "$work/result.json"
# 3 means the reading was too fast to time, which a fast disk may do: the program still ran.
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "kalderyn-cli --folder ended with $status"
grep -q '"bytes": 8388608,' "$work/result.json" || fail "kalderyn-cli did not read the 8 MiB"
"$work/cli/usr/bin/kalderyn-cli" --folder "$work/files" --lang en || [ $? -eq 3 ]

# --help and --version need no display; the window program waits for its user: still
# running after a few seconds is a start.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/gui/usr/bin/kalderyn" --help >/dev/null ||
    fail "kalderyn --help failed"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/gui/usr/bin/kalderyn" --version |
    grep -qx "kalderyn $version" || fail "kalderyn --version is not $version"
status=0
HOME="$work/home" timeout 5 "$work/gui/usr/bin/kalderyn" -platform offscreen || status=$?
[ "$status" -eq 124 ] || fail "kalderyn ended with $status instead of running"

# On X11 the window's class is the one the desktop entry names, so a dock ties the
# window to its launcher.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$work/gui/usr/share/applications/com.morvantis.Kalderyn.desktop")
tree=$(HOME="$work/home" xvfb-run -a sh -c '"$1" & sleep 3; xwininfo -root -tree; kill $!' sh "$work/gui/usr/bin/kalderyn")
echo "$tree" | grep -q "(\"kalderyn\" \"$wm_class\")" || fail "no window of class $wm_class: $tree"
echo "package.sh: $cli_deb and $gui_deb checked"
