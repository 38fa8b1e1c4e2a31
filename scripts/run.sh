#!/usr/bin/env bash
# Installs what is missing for the two programs, builds them (not the tests, in
# build-programs), then measures: the window program when a display is there,
# otherwise the command-line program on its default source, given this script's
# arguments (bash scripts/run.sh --lang en --folder DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run
echo "Building the two programs in build-programs/ ..." >&2
cmake --preset programs >/dev/null
# Ninja's own progress: [done/total] and the file being built.
cmake --build --preset programs >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build-programs/app/kalderyn
fi
echo "No display: running kalderyn-cli on its default source instead of the window." >&2
exec ./build-programs/cli/kalderyn-cli "$@"
