#!/usr/bin/env bash
# Coverage-guided fuzzing of every input the plug-in takes from outside (tests/fuzz):
#
#   scripts/fuzz.sh [TARGET...] [SECONDS]
#
# builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of their own (build-fuzz, or VARN_FUZZ_BUILD_DIR), then runs each named target
# (all of them when none is named) for SECONDS (180 unless given) over its corpus
# tests/fuzz/corpus/<target> (seeds and regression inputs; not the open- inputs, whose fault is
# known), and prints one line per target: runs, coverage, findings.
# What a run finds (crash-*, timeout-*, oom-*, leak-*) lands in <build>/fuzz/findings/<target>/
# (emptied when the target runs again),
# new inputs in <build>/fuzz/corpus/<target>/ (kept for the next run), the log in
# <build>/fuzz/logs/<target>.log. The exit status is 1 when anything was found.
#
# VARN_FUZZ_JOBS targets run at once (a quarter of the cores unless set); each is one libFuzzer
# process, started again after each finding until its time is up. An input that runs longer than VARN_FUZZ_TIMEOUT seconds (20) or
# takes more than VARN_FUZZ_RSS_MB of memory (2048) is a finding. VARN_JOBS and VARN_LOAD limit
# the build (as many jobs as cores, and a load of one and a half times the cores).
#
# clang with libFuzzer is installed from Debian's packages (clang, libclang-rt-dev) when missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# The precompiled headers are cached too (ccache takes them with these two relaxations).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${VARN_FUZZ_BUILD_DIR:-$here/build-fuzz}"
cores="$(nproc)"
jobs="${VARN_JOBS:-$cores}"
load="${VARN_LOAD:-$(( cores * 3 / 2 ))}"
parallel="${VARN_FUZZ_JOBS:-$(( cores / 4 > 0 ? cores / 4 : 1 ))}"
timeout="${VARN_FUZZ_TIMEOUT:-20}"
rss="${VARN_FUZZ_RSS_MB:-2048}"
corpus_src="$here/tests/fuzz/corpus"

log() { printf '[fuzz] %s\n' "$*"; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# --- arguments: target names, then an optional number of seconds ------------
seconds=180
targets=()
for arg in "$@"; do
  if [[ "$arg" =~ ^[0-9]+$ ]]; then
    seconds="$arg"
  else
    targets+=("${arg#fuzz_}")
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/tests/fuzz/targets/*.cpp; do
    stem="$(basename "$f" .cpp)"
    targets+=("$(printf '%s' "$stem" | sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' | tr '[:upper:]' '[:lower:]')")
  done
fi
for t in "${targets[@]}"; do
  [ -d "$corpus_src/$t" ] || { echo "fuzz: no target named $t (no folder tests/fuzz/corpus/$t)" >&2; exit 2; }
done

# --- clang with libFuzzer -----------------------------------------------------
has_libfuzzer() {
  command -v clang++ >/dev/null && command -v clang >/dev/null || return 1
  local probe
  probe="$(mktemp -d)"
  printf '#include <cstdint>\n#include <cstddef>\nextern "C" int LLVMFuzzerTestOneInput (const uint8_t*, size_t) { return 0; }\n' > "$probe/p.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1
  local ok=$?
  rm -rf "$probe"
  return $ok
}
if ! has_libfuzzer; then
  log "installing clang and its libFuzzer runtime (clang libclang-rt-dev)"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
  has_libfuzzer || { echo "fuzz: clang cannot link libFuzzer programs" >&2; exit 1; }
fi

# --- build --------------------------------------------------------------------
cache="${VARN_CACHE_DIR:-$HOME/.cache/varn}"
# shellcheck source=SCRIPTDIR/juce-tree.sh
source "$here/scripts/juce-tree.sh"
# This checkout's framework tree, patched (CMake builds against it unless VARN_JUCE_DIR names one).
[ -n "${VARN_JUCE_DIR:-}" ] || [ -f "$juce_dir/.varn-ready" ] || "$here/scripts/setup.sh" --deps

if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVARN_FUZZ=ON -DVARN_BUILD_BENCHMARKS=OFF \
    ${VARN_JUCE_DIR:+-DVARN_JUCE_DIR="$VARN_JUCE_DIR"} "${launcher[@]}"
fi
programs=()
for t in "${targets[@]}"; do programs+=("fuzz_$t"); done
cmake --build "$build" --target "${programs[@]}" -- -j "$jobs" -l "$load"

# --- run ----------------------------------------------------------------------
out="$build/fuzz"
mkdir -p "$out/logs" "$out/scratch"
export VARN_FUZZ_SCRATCH="$out/scratch"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0:strict_string_checks=1:handle_abort=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# One target for the whole time: a finding ends the fuzzer, which then starts again on the corpus
# it grew (so one run collects several findings, and a target whose start is slow starts seldom).
run_one() {
  local t="$1"
  local work="$out/corpus/$t" findings="$out/findings/$t" logfile="$out/logs/$t.log"
  # Findings are this run's; the corpus it grew is kept for the next one.
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  : > "$logfile"
  # The kept corpus but the inputs whose fault is still open (open-*: they would end every start).
  local seeds="$out/seeds/$t"
  rm -rf "$seeds"
  mkdir -p "$seeds"
  find "$corpus_src/$t" -maxdepth 1 -type f ! -name 'open-*' -exec cp {} "$seeds/" \;
  local end=$(( $(date +%s) + seconds )) left
  while left=$(( end - $(date +%s) )); [ "$left" -gt 0 ]; do
    echo "==varn-fuzz-run== $left s left" >> "$logfile"
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$left" -timeout="$timeout" -rss_limit_mb="$rss" \
      -artifact_prefix="$findings/" -print_final_stats=1 \
      "$work" "$seeds" >> "$logfile" 2>&1 || true
    # An input of the grown corpus that fails (as a known fault does, until it is mended) would
    # end every start while the corpus is read: it leaves the corpus (it is kept as a finding).
    local artifact
    artifact="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$logfile" | tail -n 1)"
    if [ -n "$artifact" ]; then
      rm -f "$work/$(basename "$artifact" | sed -E 's/^(crash|timeout|oom|leak|slow-unit)-//')"
    fi
  done
}

log "running ${#targets[@]} target(s) for ${seconds} s each, ${parallel} at a time"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

# --- report -------------------------------------------------------------------
found=0
for t in "${targets[@]}"; do
  logfile="$out/logs/$t.log"
  # Each start of the fuzzer counts its runs from 0 ("#N<tab>NEW cov: ... ft: ..."): the runs are
  # the sum of each start's last count, the coverage the last start's (it read the whole corpus).
  read -r runs cov ft < <(awk '
    /^==varn-fuzz-run==/ { total += last; last = 0 }
    /^#[0-9]+\t/ { n = substr($1, 2) + 0; if (n > last) last = n
                   for (i = 2; i < NF; i++) { if ($i == "cov:") c = $(i + 1); if ($i == "ft:") f = $(i + 1) } }
    END { printf "%d %s %s\n", total + last, (c == "" ? "?" : c), (f == "" ? "?" : f) }' "$logfile")
  n="$(find "$out/findings/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)"
  found=$((found + n))
  printf '%-20s runs %10s  coverage %6s (features %7s)  findings %3s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$n" \
    "$( [ "$n" -gt 0 ] && printf '%s' "$out/findings/$t/" || true)"
done
[ "$found" -eq 0 ] || { log "$found finding(s): minimise one with $build/tests/fuzz/fuzz_<target> -minimize_crash=1 -runs=20000 <file>"; exit 1; }
