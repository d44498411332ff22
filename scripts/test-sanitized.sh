#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of their
# own (build-asan, or VARN_SANITIZE_BUILD_DIR) and runs them; any report fails its test.
# Arguments go to CTest, e.g. `scripts/test-sanitized.sh -R '^ui_base\.'`. VARN_SANITIZE_TARGETS
# names the targets to build when not all are wanted (e.g. "test_ui_base test_state").
# Needs a machine set up by scripts/setup.sh (JUCE fetched).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
build="${VARN_SANITIZE_BUILD_DIR:-$here/build-asan}"
jobs="${VARN_JOBS:-$(nproc)}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARN_SANITIZE=address,undefined -DVARN_BUILD_BENCHMARKS=OFF \
    ${VARN_JUCE_DIR:+-DVARN_JUCE_DIR="$VARN_JUCE_DIR"}
fi
if [ -n "${VARN_SANITIZE_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build" --parallel "$jobs" --target $VARN_SANITIZE_TARGETS
else
  cmake --build "$build" --parallel "$jobs"
fi

# Every report is an error. JUCE's leak detector and the framework's own singletons free what
# they hold at exit, so leak checking stays on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0:strict_string_checks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 1800 "$@"
