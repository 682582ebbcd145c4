#!/usr/bin/env bash
# Runs the tests of a build once with ctest; any test that fails in that run
# fails the whole run. The tests that failed then run once more with their
# whole output, for a report one can read. Whatever the second
# run gives, the status is the first run's: a test that fails only now and
# then is a fault to find, not one to hide. A selection of no test fails too.
#
# usage: run_ctest.sh BUILD_DIR JOBS [ctest selection ...]
set -uo pipefail

build="$1"
jobs="$2"
shift 2

# Test programs that mostly wait (for a simulated printer's late reply or
# silence) say so with RESOURCE_GROUPS "waiting:1" (tests/CMakeLists.txt):
# they run beside the others in slots of their own, and hold no processor
# while they wait. Every other test takes a processor's slot, "cpu:1". Those
# too wait now and then (a scenario for its X server and its program, a
# test for a child process or the disk), about a quarter of their time
# under the sanitizers: half as many again as there are jobs keep the
# processors busy.
cpu=$((jobs + jobs / 2))
waiting=$((jobs * 3))
spec="$build/Testing/resources.json"
mkdir -p "$build/Testing"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpu": [{"id": "0", "slots": %d}], "waiting": [{"id": "0", "slots": %d}]}]}\n' \
  "$cpu" "$waiting" >"$spec"
run=(ctest -j "$((cpu + waiting))" --resource-spec-file "$spec" --timeout 900)

if (cd "$build" && "${run[@]}" --no-tests=error "$@"); then
  exit 0
fi

failed_list="$build/Testing/Temporary/LastTestsFailed.log"
if [ -s "$failed_list" ]; then
  echo "Failed in the first run:" >&2
  sed 's/^[0-9]*:/  /' "$failed_list" >&2
  # The run below writes its own log over this one, and a test that passes
  # then would take with it the only output of the failure that counts.
  first_log="$build/Testing/Temporary/FirstRun.log"
  cp "$build/Testing/Temporary/LastTest.log" "$first_log" 2>/dev/null || : >"$first_log"
  (cd "$build" && "${run[@]}" --rerun-failed --output-on-failure) &&
    echo "They passed when run again; the first run's failure stands." >&2
  # A failing program's whole output is long and lies among the others';
  # its failed checks once more, last, are what a shortened log keeps.
  echo "Failed checks:" >&2
  grep -a -E -A12 '^[^ ].*:[0-9]+: Failure$|^\[  FAILED  \]|^Traceback|Error: |ERROR: [A-Za-z]*Sanitizer|runtime error: ' \
    "$build/Testing/Temporary/LastTest.log" | tail -n 60 >&2 || true
  # The end of each failed test's output in the first run, last of all.
  sed 's/^[0-9]*://' "$failed_list" | while IFS= read -r name; do
    echo "End of the first run's output of $name:" >&2
    awk -v t="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == t { mine = 1; next }
      mine && /^<end of output>$/ { exit }
      mine && started { print }
      mine && /^Output:$/ { getline; started = 1 }' "$first_log" | tail -n 40 >&2
  done
fi
exit 1
