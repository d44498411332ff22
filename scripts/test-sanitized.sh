#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of their
# own (build-asan, or VARN_SANITIZE_BUILD_DIR) and runs them; any report fails its test.
# Arguments go to CTest, e.g. `scripts/test-sanitized.sh -R '^ui_base\.'`. VARN_SANITIZE_TARGETS
# names the targets to build when not all are wanted (e.g. "test_ui_base test_state").
# Every test program links the whole plug-in with the sanitizers' instrumentation, so without
# VARN_SANITIZE_TARGETS the programs are built,
# run and deleted a batch at a time (VARN_SANITIZE_BATCH programs, 8 unless set): the whole
# suite then needs the disk of one batch, not of every program at once.
# Needs a machine set up by scripts/setup.sh (this checkout's patched JUCE tree is unpacked when
# it is missing).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# The precompiled headers are cached too (ccache takes them with these two relaxations).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
build="${VARN_SANITIZE_BUILD_DIR:-$here/build-asan}"
jobs="${VARN_JOBS:-$(nproc)}"
batch="${VARN_SANITIZE_BATCH:-8}"

cache="${VARN_CACHE_DIR:-$HOME/.cache/varn}"
# shellcheck source=SCRIPTDIR/juce-tree.sh
source "$here/scripts/juce-tree.sh"
# This checkout's framework tree, patched (CMake builds against it unless VARN_JUCE_DIR names one).
[ -n "${VARN_JUCE_DIR:-}" ] || [ -f "$juce_dir/.varn-ready" ] || "$here/scripts/setup.sh" --deps

# Line tables only (-g1): the sanitizers' reports name every function, file and line with them,
# and the programs are a fraction of the size that full debug information gives them.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DVARN_SANITIZE=address,undefined -DVARN_BUILD_BENCHMARKS=OFF \
    ${VARN_JUCE_DIR:+-DVARN_JUCE_DIR="$VARN_JUCE_DIR"}
fi

# Every report is an error. JUCE's leak detector and the framework's own singletons free what
# they hold at exit, so leak checking stays on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0:strict_string_checks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

if [ -n "${VARN_SANITIZE_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --parallel "$jobs" --target $VARN_SANITIZE_TARGETS
  cd "$build"
  exec ctest --output-on-failure --parallel "$jobs" --timeout 1800 "$@"
fi

# The test programs as the build knows them (test_<folder>, whose tests CTest names
# "<folder>.…"; test_host's are "host.…"), and what the host tests load.
mapfile -t programs < <(ninja -C "$build" -t targets all | sed -n 's#^tests/\(test_[A-Za-z0-9_]*\): .*#\1#p' | sort -u)
cmake --build "$build" --parallel "$jobs" --target VARN_VST3 varn_host

failed=()
for ((start = 0; start < ${#programs[@]}; start += batch)); do
  part=("${programs[@]:start:batch}")
  echo "== sanitized: ${part[*]}"
  cmake --build "$build" --parallel "$jobs" --target "${part[@]}"
  pattern=""
  for p in "${part[@]}"; do
    pattern="${pattern:+$pattern|}^${p#test_}\\."
  done
  if ! (cd "$build" && ctest --output-on-failure --no-tests=error --parallel "$jobs" --timeout 1800 -R "$pattern" "$@"); then
    failed+=("${part[@]}")
  fi
  for p in "${part[@]}"; do
    rm -f "$build/tests/$p"
  done
done

# The tests that belong to no program (the installed bundle's check).
if ! (cd "$build" && ctest --output-on-failure --no-tests=error --timeout 1800 -R '^install\.' "$@"); then
  failed+=(install)
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "sanitized run: failures in the batches of ${failed[*]}" >&2
  exit 1
fi
echo "sanitized run: every test program passed"
