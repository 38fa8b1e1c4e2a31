#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then says which
# tests were skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/deps.sh all
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
status=0
ctest --preset "$preset" --output-on-failure || status=$?

# A skipped test passes in ctest's count: its reason is in its output, which ctest
# keeps in LastTest.log. GoogleTest writes "file:line: Skipped" then the reason,
# QtTest "SKIP   : Class::function() reason", the shell tests "SKIPPED what: why".
# The build folder of each preset is in CMakePresets.json: build, build-asan...
build_dir=build
[ "$preset" = default ] || build_dir="build-$preset"
log="$build_dir/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
    skipped=$(awk '
        /^[0-9]+\/[0-9]+ Testing: / { test = $3 }
        /^\[ RUN      \]/ { grab = 0; reason = "" }
        /: Skipped$/ { grab = 1; reason = ""; next }
        grab && /^\[  SKIPPED \]/ { print "  " test ": " reason; grab = 0; next }
        grab { reason = reason (reason == "" ? "" : " ") $0; next }
        /^SKIP   : / { sub(/^SKIP   : /, ""); print "  " test ": " $0; next }
        /^SKIPPED / { sub(/^SKIPPED /, ""); print "  " test ": " $0; next }
    ' "$log")
    if [ -n "$skipped" ]; then
        echo "Skipped, and why:"
        echo "$skipped"
    fi
fi
# The emulated-drive tests (disc.*) time real reads: on a busy machine one can fail
# though nothing is wrong. Say which, and how to run it again alone.
failed="$build_dir/Testing/Temporary/LastTestsFailed.log"
if [ "$status" -ne 0 ] && [ -f "$failed" ]; then
    timed=$(cut -d: -f2- "$failed" | grep '^disc\.' || true)
    if [ -n "$timed" ]; then
        echo "These tests time real reads on emulated drives; a busy machine can make them fail:"
        for test in $timed; do
            echo "  $test: run it again alone with  ctest --test-dir $build_dir -R '^${test//./\\.}\$' --output-on-failure"
        done
    fi
fi
exit "$status"
