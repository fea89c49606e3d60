#!/usr/bin/env bash
# Checks run_test.sh against scripted runs: which runs are made again, and which status is the test's.
set -uo pipefail
runner="$(dirname "$0")/run_test.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

crash='Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7f00
==1==LeakSanitizer has encountered a fatal error.'
passed='Totals: 3 passed, 0 failed, 0 skipped, 0 blacklisted, 12ms'
failed='FAIL!  : TestX::one() Compared values are not the same
Totals: 2 passed, 1 failed, 0 skipped, 0 blacklisted, 12ms'
leak='==1==ERROR: LeakSanitizer: detected memory leaks
SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).'

# A fake test: run K prints the K-th of its arguments' outputs and exits with the K-th status.
cat >"$work/fake" <<'FAKE'
#!/usr/bin/env bash
count_file="$1"; shift
n=$(( $(cat "$count_file" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$count_file"
output_var="out$n"; status_var="status$n"
printf '%s\n' "${!output_var}"
exit "${!status_var}"
FAKE
chmod +x "$work/fake"

failures=0
# case name | expected status | expected runs | run 1 output | run 1 status | run 2 output | run 2 status
check() {
    local name=$1 want_status=$2 want_runs=$3
    rm -f "$work/count"
    out1=$4 status1=$5 out2=${6:-} status2=${7:-0} "$runner" "$work/fake" "$work/count" >"$work/log" 2>&1
    local status=$? runs
    runs=$(cat "$work/count")
    if [ "$status" -ne "$want_status" ] || [ "$runs" -ne "$want_runs" ]; then
        echo "FAIL $name: status $status (want $want_status), runs $runs (want $want_runs)"
        cat "$work/log"
        failures=$((failures + 1))
    else
        echo "PASS $name"
    fi
}

check "a passing run is made once" 0 1 "$passed" 0
check "a failing run is made once" 1 1 "$failed" 1
check "a tracer crash after passing functions is run again" 0 2 "$passed
$crash" 1 "$passed" 0
check "the second run's failure is the test's" 1 2 "$passed
$crash" 1 "$failed" 1
check "a second tracer crash is not run again" 1 2 "$passed
$crash" 1 "$passed
$crash" 1
check "a tracer crash after a failed function is not run again" 1 1 "$failed
$crash" 1
check "a leak report is not run again" 23 1 "$passed
$leak" 23
[ "$failures" -eq 0 ]
