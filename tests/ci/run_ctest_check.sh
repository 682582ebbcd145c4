#!/usr/bin/env bash
# The test command's runner (scripts/run_ctest.sh) over small ctest folders
# of its own: a test that fails only in its first run fails the whole run,
# and its output of that run is shown; so does a selection of no test fail,
# and a suite that passes passes.
# usage: run_ctest_check.sh RUN_CTEST_SH
set -uo pipefail
runner="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A ctest folder with one test running the given shell line in that folder.
suite() {
  local dir="$work/$1" line="$2"
  mkdir -p "$dir"
  printf 'add_test(only "/bin/sh" "-c" "%s")\nset_tests_properties(only PROPERTIES WORKING_DIRECTORY "%s")\n' \
    "$line" "$dir" >"$dir/CTestTestfile.cmake"
  echo "$dir"
}

expect() {
  local what="$1" want="$2" got
  shift 2
  bash "$runner" "$@" >"$work/out.log" 2>&1
  got=$?
  if { [ "$want" = pass ] && [ "$got" -ne 0 ]; } || { [ "$want" = fail ] && [ "$got" -eq 0 ]; }; then
    echo "FAILED: $what: exit status $got, wanted $want" >&2
    cat "$work/out.log" >&2
    failures=$((failures + 1))
  fi
}

# Fails the first time it runs, passes every time after.
flaky="$(suite flaky 'if [ -e ran ]; then exit 0; fi; touch ran; echo first-run-failure; exit 1')"
expect "a test that fails only in the first run" fail "$flaky" 2
grep -q "passed when run again" "$work/out.log" ||
  { echo "FAILED: the second run's passing is not said" >&2; failures=$((failures + 1)); }
# The first run's output is the one that tells why it failed.
grep -q "first-run-failure" "$work/out.log" ||
  { echo "FAILED: the first run's output is not shown" >&2; failures=$((failures + 1)); }

steady="$(suite steady 'exit 0')"
expect "a test that passes" pass "$steady" 2
expect "a selection of no test" fail "$steady" 2 -R '^nothing-of-that-name$'

broken="$(suite broken 'exit 3')"
expect "a test that fails in both runs" fail "$broken" 2

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "the runner fails on a first-run failure and an empty selection, and passes a passing suite"
