#!/usr/bin/env bash
# scripts/test-report against hand-written result files: a program whose
# filter matched nothing wrote a file without a test case, and that is a failure.
set -u
report=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

passed='<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="0" name="AllTests"><testsuite name="S" tests="1" failures="0">
<testcase name="Passes" status="run" result="completed" time="0.1" classname="S"/></testsuite></testsuites>'
failed='<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="1" name="AllTests"><testsuite name="S" tests="1" failures="1">
<testcase name="Fails" status="run" result="completed" time="0.1" classname="S"><failure message="x"/></testcase></testsuite></testsuites>'
empty='<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="0" failures="0" disabled="0" errors="0" time="0" name="AllTests">
</testsuites>'

# case name, exit status wanted, text wanted in the output, then the files as name=content
check() {
  local name=$1 want=$2 text=$3
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir"
  for f in "$@"; do printf '%s\n' "${f#*=}" > "$dir/${f%%=*}.xml"; done
  out=$(python3 "$report" "$dir" 2>&1)
  status=$?
  [ "$status" -eq "$want" ] || fail "$name: exit $status, wanted $want: $out"
  grep -qF -- "$text" <<<"$out" || fail "$name: no '$text' in: $out"
}

check all-pass 0 "1 passed, 0 skipped, 0 failed in 1 programs" "a=$passed"
check one-fails 1 "FAILED   S.Fails" "a=$passed" "b=$failed"
check ran-nothing 1 "FAILED   filtered: the program ran no test" "a=$passed" "filtered=$empty"
check unreadable 1 "b.xml: unreadable" "a=$passed" "b=<testsuites"
mkdir -p "$work/none"
out=$(python3 "$report" "$work/none" 2>&1) && fail "no result files: exit 0: $out"

[ "$failures" -eq 0 ] && echo "test-report: all cases pass"
exit $((failures > 0))
