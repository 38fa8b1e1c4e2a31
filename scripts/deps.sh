#!/usr/bin/env bash
# Installs what building and testing Kalderyn needs on Debian 12, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev libglib2.0-dev shared-mime-info
    libgtest-dev libgmock-dev
    fonts-dejavu-core util-linux locales
    clang libclang-rt-14-dev
    desktop-file-utils appstream dpkg-dev file lintian groff-base man-db
    qt6-translations-l10n xvfb xauth x11-utils
    libfuse3-dev fuse3 dosfstools mtools erofs-utils
    zsh fish python3-jsonschema
    libsqlite3-dev libudev-dev
)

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
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
