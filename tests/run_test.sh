#!/usr/bin/env bash
# Runs one test executable for CTest: its output, then its exit status.
#
# The leak check at exit in GCC 12's sanitizer runtime now and then crashes in its own tracer ("Tracer
# caught signal 11 ... LeakSanitizer has encountered a fatal error") after every test function passed.
# That crash says nothing of the test or of leaks, so such a run is made once more; the second run's
# verdict, leak check included, is the test's. A leak report or a failed function is never run again.
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
    "$@" >"$out" 2>&1
    status=$?
    cat "$out"
    if [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] &&
        grep -q 'LeakSanitizer has encountered a fatal error' "$out" &&
        grep -Eq '^Totals: [0-9]+ passed, 0 failed' "$out"; then
        echo "run_test: the leak check's tracer crashed after a passing run; running the test again"
        continue
    fi
    exit "$status"
done
