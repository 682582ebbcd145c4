#!/usr/bin/env bash
# Builds test programs with clang under AddressSanitizer, UndefinedBehavior
# Sanitizer and LeakSanitizer, runs them, then runs every fuzz target for a short
# fixed time. Any sanitizer report fails the run. Called by "bootstrap.sh sanitize"
# (which installs clang first); can be run on its own once the packages are there.
#
# By default it builds and runs the whole suite, the end-to-end scenarios of the
# real program included; RIVEZU50_SANITIZE_TESTS names programs instead
# (blank-separated, e.g. "test_platform test_model_files") for a quicker run
# while working on one reader.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RIVEZU50_ASAN_BUILD_DIR:-$here/build-asan}"
fuzz_seconds="${RIVEZU50_FUZZ_SECONDS:-30}"
jobs="${RIVEZU50_JOBS:-$(nproc)}"

tests="${RIVEZU50_SANITIZE_TESTS:-all}"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

# fuzzer-no-link gives the project's code the coverage hooks the fuzz targets
# need; the test programs carry them too, which costs little.
flags="-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
flags="$flags -fsanitize=fuzzer-no-link"

cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DRIVEZU50_BUILD_BENCH=OFF -DRIVEZU50_BUILD_FUZZ=ON -DRIVEZU50_TEST_PER_PROGRAM=ON
# How long each part took, for a CI log that is read for where the time goes.
took() { echo "== $1 took $((SECONDS - since)) s"; since=$SECONDS; }
since=$SECONDS
if [ "$tests" = all ]; then
  cmake --build "$build" -j "$jobs"
  ctest_select=()
else
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target $tests fuzz_all
  ctest_select=(-L "^($(echo $tests | tr ' ' '|'))\$")
fi

took "sanitizer build"

supp="$here/scripts/sanitizers"
symbolizer="$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)"
asan_options="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=0:strict_init_order=1:check_initialization_order=1"
export ASAN_OPTIONS="$asan_options${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
# Leaks are counted for the project's own code only (the suppressions name the
# font, graphics and system libraries). use_tls=0: this LeakSanitizer crashes
# reading the dynamic TLS of plugins loaded at run time under Debian 12's C
# library; nothing in the project keeps its only pointer to a block in TLS.
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:use_tls=0"
export QT_QPA_PLATFORM=offscreen

status=0
# Every run has symbols: a suppression that names a function (not a library)
# matches only then, and a run without them would fail a test that the
# suppressions let pass. They cost a few per cent of the run: the symbolizer
# starts only in a process whose leak check found something to match.
bash "$here/scripts/run_ctest.sh" "$build" "$jobs" "${ctest_select[@]}" || status=1

took "sanitizer tests"

# Each fuzz target gets its own scratch corpus (libFuzzer writes new inputs into
# the first folder) and reads its seeds from the folders it names. The targets
# run side by side, as many at a time as there are build jobs.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fuzz_one() {
  local target="$1" name seeds=() d
  name="$(basename "$target")"
  if [ -f "$build/tests/fuzz/$name.seeds" ]; then
    while IFS= read -r d; do
      if [ -n "$d" ] && [ -d "$here/$d" ]; then seeds+=("$here/$d"); fi
    done <"$build/tests/fuzz/$name.seeds"
  fi
  mkdir -p "$scratch/$name"
  if (cd "$scratch" && RIVEZU50_FUZZ_SEED_DIR="$scratch/$name" "$target" -max_total_time="$fuzz_seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/$name-" \
        "$scratch/$name" "${seeds[@]}" >"$scratch/$name.log" 2>&1); then
    echo ok >"$scratch/$name.result"
  else
    echo failed >"$scratch/$name.result"
  fi
}
parallel=$jobs
targets=()
while IFS= read -r t; do targets+=("$t"); done < <(find "$build/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait || true
took "fuzz targets"
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  echo "== $name (${fuzz_seconds}s): $(cat "$scratch/$name.result" 2>/dev/null || echo failed)"
  if [ "$(cat "$scratch/$name.result" 2>/dev/null)" = ok ]; then
    grep -E "^stat::number_of_executed_units" "$scratch/$name.log" || true
  else
    tail -n 60 "$scratch/$name.log"
    for crash in "$scratch/$name"-*; do
      [ -f "$crash" ] && { echo "input $crash:"; od -A d -t x1 "$crash" | head -n 20; }
    done
    status=1
  fi
done

exit "$status"
