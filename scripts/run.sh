#!/usr/bin/env bash
# Installs what is missing, builds and measures. With a display: the two programs (not
# the tests, in build-programs), then the window program. Without one: kalderyn-cli
# alone, which needs no Qt (in build-cli), then a measurement on its default source,
# given this script's arguments (bash scripts/run.sh --lang en --folder DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    bash scripts/deps.sh run
    echo "Building the two programs in build-programs/ ..." >&2
    cmake --preset programs >/dev/null
    # Ninja's own progress: [done/total] and the file being built.
    cmake --build --preset programs >&2
    exec ./build-programs/app/kalderyn
fi
bash scripts/deps.sh cli
echo "No display: building kalderyn-cli alone in build-cli/, then measuring with it instead of the window ..." >&2
cmake --preset cli >/dev/null
cmake --build --preset cli >&2
exec ./build-cli/cli/kalderyn-cli "$@"
