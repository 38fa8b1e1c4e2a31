#!/usr/bin/env bash
# Installs the Debian 12 packages Kalderyn needs, when missing.
#   deps.sh cli   what building kalderyn-cli alone needs (scripts/run.sh without a
#                 display): the compiler, CMake, Ninja and the libraries it links
#   deps.sh run   that, and what building and running the window program needs
#                 (scripts/run.sh with a display): Qt, GLib and the libraries it links
#   deps.sh [all] those, and what the tests, the Debian packages and the fuzzers need
#                 (scripts/test.sh, scripts/package.sh, scripts/fuzz.sh)
# A package goes into the cli or run set only when that program cannot be built or
# started without it.
set -euo pipefail
set_name="${1:-all}"

cli_packages=(
    cmake ninja-build g++ pkg-config
    libsqlite3-dev libudev-dev
)
run_packages=(
    "${cli_packages[@]}"
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libglib2.0-dev
    # Without these the window cannot open (the platform plugins), shows no text (a
    # font) or finds no web browser for the maker's address (the MIME database).
    qt6-qpa-plugins fonts-dejavu-core shared-mime-info
)
test_packages=(
    libgtest-dev libgmock-dev
    util-linux locales
    clang libclang-rt-14-dev
    desktop-file-utils appstream dpkg-dev file lintian groff-base man-db
    qt6-translations-l10n xvfb xauth x11-utils
    libfuse3-dev fuse3 dosfstools mtools erofs-utils
    zsh fish python3 python3-jsonschema
    # scripts/format.sh --check, a test: the sources' layout
    clang-format
    # bench/mountinfo.sh's other reader of the mount table
    libmount-dev
    # ddrescuelog checks the surface scan's maps, ddrescue writes one to resume from
    gddrescue
)

case "$set_name" in
    cli) packages=("${cli_packages[@]}") ;;
    run) packages=("${run_packages[@]}") ;;
    all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: deps.sh [cli|run|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deps.sh: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
echo "Installing ${#missing[@]} packages: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
# What was installed here, so that it can be taken away again (README, "Undoing"):
#   sudo apt-mark auto $(cat .deps-installed) && sudo apt autoremove
# They stay marked as installed by hand until then: apt autoremove keeps them.
printf '%s\n' "${missing[@]}" >>"$(dirname "$0")/../.deps-installed"
echo "deps.sh: to remove these packages later: sudo apt-mark auto \$(cat .deps-installed) && sudo apt autoremove"
