#!/usr/bin/env bash
# Runs every test: builds what changed (setting up a new machine first when needed),
# then CTest. Benchmarks are built but not run here (build/bench/varn_bench).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
build="${VARN_BUILD_DIR:-$here/build}"

if [ ! -f "$build/build.ninja" ]; then
  "$here/scripts/setup.sh"
else
  cmake --build "$build" --parallel "$(nproc)"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
