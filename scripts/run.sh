#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests, in build-programs),
# then measures: the window program when a display is there, otherwise the
# command-line program on its default source.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset programs >/dev/null
cmake --build --preset programs >/dev/null

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build-programs/app/kalderyn
fi
echo "No display: running kalderyn-cli on its default source instead of the window." >&2
exec ./build-programs/cli/kalderyn-cli "$@"
