#!/usr/bin/env bash
# Runs every test: builds what changed (setting up a new machine first when needed),
# then CTest. Benchmarks are built but not run here (build/bench/varn_bench).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# Debug information names the build folder; leave it out of the cache key so that a clone in
# another folder (CI) reuses what an earlier build compiled.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${VARN_BUILD_DIR:-$here/build}"

if [ ! -f "$build/build.ninja" ]; then
  "$here/scripts/setup.sh"
else
  cmake --build "$build" --parallel "$(nproc)"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
