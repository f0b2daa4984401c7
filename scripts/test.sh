#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test:
# the 64-bit build of orv and zelkit, optimised as users run it (the tree
# scripts/run.sh starts orv from), zelkit's 32-bit check build, zelkit's
# tests and both programs' fuzz replays under AddressSanitizer and UBSan,
# and zelkit's threaded tests under ThreadSanitizer.
# Each stage prints its wall and CPU time, so a slow stage shows in the log.
set -euo pipefail
cd "$(dirname "$0")/.."
# The whole run's wall time, printed last however the run ends.
run_started=$SECONDS
trap 'echo "== whole run: $((SECONDS - run_started)) s wall"' EXIT
bash scripts/setup.sh

JOBS=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export QT_QPA_PLATFORM=offscreen

# Runs a stage and prints its times; a failing stage ends the run.
stage() {
  local name=$1
  shift
  echo "== $name"
  local TIMEFORMAT="== $name: %R s wall, %U s user, %S s sys"
  time "$@"
}

failed=()
notes=()
# The tests of a tree that failed in its last ctest run, on one line.
failed_tests() {
  { cut -d: -f2- "$1/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true; } | paste -sd' ' -
}
# Runs a group of tests; a failing group is named again at the end, with
# its failed tests, as the log's tail may be all that is kept. A group run
# by ctest runs its failed tests once more, so that a test that fails only
# when the machine stalls (zelkit's time-outs under an emulator) is told
# from one that fails every time; both are named at the end.
tests() {
  local name=$1
  shift
  stage "$name" "$@" && return
  if [ "$1" != in_tree ]; then
    failed+=("$name")
    return
  fi
  local first
  first=$(failed_tests "$2")
  if stage "$name, failed ones again" "$@" --rerun-failed; then
    notes+=("$name: failed once, passed again: $first")
  else
    failed+=("$name: $(failed_tests "$2")")
  fi
}

configure() {
  local tree=$1
  shift
  stage "configure $tree" cmake -S . -B "$tree" -G Ninja "$@"
}

build() {
  local tree=$1
  shift
  stage "build $tree" cmake --build "$tree" -j "$JOBS" "$@"
}

in_tree() {
  local tree=$1
  shift
  (cd "$tree" && "$@")
}

tests "include layers" python3 scripts/check_layers.py

configure build -DCMAKE_BUILD_TYPE=Release
build build
# What GCC judges differently by optimisation level, once more at -O2 and
# -Os, so that the build types the test command does not build compile too.
stage "build at -O2 and -Os" cmake --build build -j "$JOBS" --target optimisation_level_check

# Its programs run directly where the kernel runs 32-bit programs, else
# under qemu-i386, where optimised a little and without debug information
# they run in half the time; asserts kept.
configure build32 -DCMAKE_BUILD_TYPE=Debug -DZELKIT_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-toolchain.cmake \
  -DCMAKE_C_FLAGS_DEBUG=-O1 -DCMAKE_CXX_FLAGS_DEBUG=-O1
build build32

# The sanitizer trees keep line tables alone (-g1): their reports name
# each frame's function, file and line, which is all the tests read of the
# debug information, at much less compile and link time than full -g.
SANITIZER_DEBUG_FLAGS=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

# zelkit's wire code and orv's readers of files and input under
# AddressSanitizer and UBSan: zelkit's tests and both programs' fuzz replays;
# of orv, this tree builds only what the replays link.
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_FUZZ_REPLAYS_ONLY=ON "${SANITIZER_DEBUG_FLAGS[@]}"
build build-asan

# zelkit's tests that call from several threads, under ThreadSanitizer;
# this tree builds only them and the library.
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DZELKIT_ONLY=ON -DORV_TSAN=ON "${SANITIZER_DEBUG_FLAGS[@]}"
build build-tsan --target zelkit_thread_tests zelkit_shipped_thread_tests

tests "32-bit zelkit tests" in_tree build32 ctest --output-on-failure -j "$JOBS"
tests "zelkit tests and fuzz inputs under the sanitizers" in_tree build-asan \
  env ASAN_OPTIONS=allocator_may_return_null=1 ctest --output-on-failure -j "$JOBS"
tests "zelkit's threaded tests under ThreadSanitizer" in_tree build-tsan \
  env TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$JOBS" -L threads
tests "all tests" in_tree build ctest --output-on-failure -j "$JOBS"
if [ ${#notes[@]} -ne 0 ]; then
  printf '== %s\n' "${notes[@]}"
fi
if [ ${#failed[@]} -ne 0 ]; then
  printf '== failed: %s\n' "${failed[@]}"
  exit 1
fi
