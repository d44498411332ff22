#!/usr/bin/env bash
# Runs every test: builds what changed (setting up a new machine first when needed),
# then CTest. Benchmarks are built but not run here (build/bench/varn_bench).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# The precompiled headers are cached too (ccache takes them with these two relaxations).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
# A whole build is more than ccache keeps by default (5 GB): room for the build and its tests.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-25G}"
# Debug information names the build folder; leave it out of the cache key so that a clone in
# another folder (CI) reuses what an earlier build compiled.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${VARN_BUILD_DIR:-$here/build}"

cache="${VARN_CACHE_DIR:-$HOME/.cache/varn}"
# shellcheck source=SCRIPTDIR/juce-tree.sh
source "$here/scripts/juce-tree.sh"

if [ ! -f "$build/build.ninja" ]; then
  "$here/scripts/setup.sh"
else
  # This checkout's framework tree (its patch series may be newer than the build folder's):
  # unpacked when missing; CMake then builds against it.
  [ -f "$juce_dir/.varn-ready" ] || "$here/scripts/setup.sh" --deps
  cmake --build "$build" --parallel "$(nproc)"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
