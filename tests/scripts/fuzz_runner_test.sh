#!/usr/bin/env bash
# scripts/fuzz on a target that fails: the run fails, and the input that made
# it fail stays where the log says, so that it can be replayed.
set -u
runner=$1 bin=$2 name=$3
crashes=$(mktemp -d)
trap 'rm -rf "$crashes"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$(FUZZ_SECONDS=30 FUZZ_CRASHES="$crashes" bash "$runner" "$bin" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "the runner passed a failing target: $out"
grep -qF "fuzz: $name FAILED; its input is kept in $crashes/$name" <<<"$out" || fail "the log does not name the folder: $out"
kept=("$crashes/$name"/crash-*)
if [ ! -s "${kept[0]}" ]; then
  fail "no crash input kept in $crashes/$name"
else
  grep -qF "$(basename "${kept[0]}")" <<<"$out" || fail "the log does not list ${kept[0]}"
  "$bin/$name" "${kept[0]}" >/dev/null 2>&1 && fail "replaying ${kept[0]} passes"
fi

[ "$failures" -eq 0 ] && echo "fuzz runner: the failing input is kept and named"
exit $((failures > 0))
