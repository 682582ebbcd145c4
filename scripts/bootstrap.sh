#!/usr/bin/env bash
# Installs what Rivezu50 needs on Debian 12, builds it, and then either starts
# the program ("run") or runs every test ("test"). Run as root.
#
# "test" builds the suite once, with clang under the sanitizers, and runs every
# test program, every scenario and the fuzz targets there (scripts/sanitize.sh,
# also reachable alone as "sanitize"). Beside that it builds the program as a
# user gets it (gcc, optimised), its benchmarks and the platform tests, and runs
# the latter: a gcc-only breakage cannot pass, and the tests of the heap's own
# allocator run where that allocator is in use. "build" builds everything of
# the plain build, for working on it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-run}"
build="${RIVEZU50_BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  zlib1g-dev libzip-dev
  fonts-liberation fonts-dejavu-core fontconfig
  p7zip-full xvfb xauth
  xdotool x11-utils python3 imagemagick qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
  clang libclang-rt-14-dev llvm
  libcurl4-openssl-dev libssl-dev python3-pyftpdlib
  ccache mold strace
  libcups2-dev cups-daemon cups-client
  libsm-dev libice-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

case "$mode" in
  run|test|build|sanitize) ;;
  *)
    echo "usage: $0 [run|test|build|sanitize]" >&2
    exit 2
    ;;
esac
if [ "$mode" = sanitize ]; then
  exec bash "$here/scripts/sanitize.sh"
fi

# A compiler cache that a later build on this machine reuses, from any clone:
# paths below the clone are hashed relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Line tables are what a failing test's backtrace needs; full debug
# information would make the build a good deal slower.
# The full run starts each test program once rather than once per test: most
# tests take less time than starting a process with Qt. A single test still
# runs by itself with the program's --gtest_filter.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DRIVEZU50_TEST_PER_PROGRAM=ON "${launcher[@]}"
case "$mode" in
  run) cmake --build "$build" -j "$(nproc)" --target rivezu50 ;;
  test) ;;  # below, beside the sanitizer run
  *) cmake --build "$build" -j "$(nproc)" ;;
esac

case "$mode" in
  run)
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec "$build/rivezu50"
    else
      echo "No display: starting Rivezu50 under xvfb-run." >&2
      exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/rivezu50"
    fi
    ;;
  test)
    # The plain build runs at the lowest priority beside the sanitizer run: it
    # takes the processor time that the sanitizer run leaves, mostly while
    # test programs and scenarios wait, and does not hold up that run. It has
    # a process group of its own, so that once the sanitizer run is over it
    # goes on at the usual priority: beside other busy work on the machine the
    # lowest one would leave it almost no time at all. A session of its own
    # is also a group of the kernel's automatic scheduling groups, where
    # they are on: such a group gets its share beside the sanitizer run's
    # whatever its processes' nice values, unless the group's own is set.
    plain_log="$build/plain-build.log"
    setsid sh -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null; exec "$@"' sh \
      nice -n 19 cmake --build "$build" -j "$(nproc)" --target rivezu50 bench_all test_platform >"$plain_log" 2>&1 &
    plain=$!
    trap 'kill -- "-$plain" 2>/dev/null || true' EXIT
    status=0
    bash "$here/scripts/sanitize.sh" || status=$?
    since=$SECONDS
    renice -n 0 -g "$plain" >/dev/null 2>&1 || true
    { echo 0 >"/proc/$plain/autogroup"; } 2>/dev/null || true
    if wait "$plain"; then
      tail -n 3 "$plain_log"
      echo "== plain build ended $((SECONDS - since)) s after the sanitizer run"
      (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --no-tests=error --output-on-failure --timeout 600 -R '^test_platform$') || status=$?
    else
      cat "$plain_log"
      echo "The plain build failed." >&2
      status=1
    fi
    exit "$status"
    ;;
  build) ;;
esac
