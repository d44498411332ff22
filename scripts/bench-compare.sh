#!/bin/bash
# Runs the BM_Host cases of two builds side by side and prints, for each case, the ratio of
# their real-time factors (new / old, from the median block) with its spread.
#
#   scripts/bench-compare.sh OLD NEW
#
# OLD and NEW each name a `varn_bench` program, a build folder holding `bench/varn_bench`, or
# a source tree whose `build/` folder is configured (its bench target is built first). The
# cases run interleaved, one case at a time: A B, then B A in the next round, and so on, so
# that a change of the machine's load falls on both builds alike. Each run's figure is the
# case's med_x_realtime (the real-time factor of its median block); a round's ratio is new
# over old, and the table shows the median ratio of the rounds with its lowest and highest.
#
# Settings (environment):
#   ROUNDS    rounds per case (default 5)
#   FILTER    regular expression of the cases (default ^BM_Host)
#   MIN_TIME  seconds each run measures (default 0.5)
#   JSON_DIR  keeps every run's JSON output there (default: a temporary folder, removed)
# The load average before and after is printed: on a busy machine, repeat and compare.
set -euo pipefail

usage() { sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[[ $# -eq 2 ]] || usage

ROUNDS=${ROUNDS:-5}
FILTER=${FILTER:-^BM_Host}
MIN_TIME=${MIN_TIME:-0.5}

# The varn_bench program that an argument names, built first when it names a source tree.
resolve() {
    local what=$1
    if [[ -f "$what" && -x "$what" ]]; then
        echo "$what"
    elif [[ -x "$what/bench/varn_bench" && ! -f "$what/CMakeLists.txt" ]]; then
        echo "$what/bench/varn_bench"
    elif [[ -f "$what/CMakeLists.txt" && -f "$what/build/build.ninja" ]]; then
        ninja -C "$what/build" varn_bench >&2
        echo "$what/build/bench/varn_bench"
    else
        echo "bench-compare: no varn_bench program, build folder or configured source tree at $what" >&2
        exit 2
    fi
}

OLD=$(resolve "$1")
NEW=$(resolve "$2")

KEEP=${JSON_DIR:-}
if [[ -n "$KEEP" ]]; then
    mkdir -p "$KEEP"
    OUT=$KEEP
else
    OUT=$(mktemp -d)
    trap 'rm -rf "$OUT"' EXIT
fi

list() { "$1" --benchmark_list_tests=true --benchmark_filter="$FILTER" 2>/dev/null; }
mapfile -t OLD_CASES < <(list "$OLD")
mapfile -t NEW_CASES < <(list "$NEW")
CASES=()
for c in "${NEW_CASES[@]}"; do
    if printf '%s\n' "${OLD_CASES[@]}" | grep -qxF -- "$c"; then
        CASES+=("$c")
    else
        echo "only in the new build: $c" >&2
    fi
done
for c in "${OLD_CASES[@]}"; do
    printf '%s\n' "${NEW_CASES[@]}" | grep -qxF -- "$c" || echo "only in the old build: $c" >&2
done
[[ ${#CASES[@]} -gt 0 ]] || { echo "bench-compare: no case both builds have matches $FILTER" >&2; exit 1; }

echo "old: $OLD"
echo "new: $NEW"
echo "rounds: $ROUNDS, ${MIN_TIME} s a run; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

run() { # program, case, output file
    local pattern
    pattern="^$(printf '%s' "$2" | sed 's/[][\.*^$]/\\&/g')\$"
    "$1" --benchmark_filter="$pattern" --benchmark_min_time="$MIN_TIME" --benchmark_format=json \
        >"$3" 2>/dev/null
}

for ((r = 0; r < ROUNDS; ++r)); do
    for i in "${!CASES[@]}"; do
        c=${CASES[$i]}
        if ((r % 2 == 0)); then
            run "$OLD" "$c" "$OUT/old-$i-$r.json"
            run "$NEW" "$c" "$OUT/new-$i-$r.json"
        else
            run "$NEW" "$c" "$OUT/new-$i-$r.json"
            run "$OLD" "$c" "$OUT/old-$i-$r.json"
        fi
    done
    echo "round $((r + 1)) of $ROUNDS done; load $(cut -d' ' -f1 /proc/loadavg)" >&2
done

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$OUT" "$ROUNDS" "${CASES[@]}" <<'EOF'
import json, statistics, sys

folder, rounds, cases = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def figure(path):
    try:
        with open(path) as f:
            runs = json.load(f).get("benchmarks", [])
    except (OSError, ValueError):
        return None
    for b in runs:
        if b.get("run_type", "iteration") == "iteration" and "med_x_realtime" in b:
            return float(b["med_x_realtime"])
    return None

print(f"{'case':34} {'old x_rt':>10} {'new x_rt':>10} {'ratio':>7}  {'spread (low..high)':>18}")
for i, case in enumerate(cases):
    old = [figure(f"{folder}/old-{i}-{r}.json") for r in range(rounds)]
    new = [figure(f"{folder}/new-{i}-{r}.json") for r in range(rounds)]
    ratios = [n / o for o, n in zip(old, new) if o and n]
    if not ratios:
        print(f"{case:34} {'(no figures)':>10}")
        continue
    mo = statistics.median([o for o in old if o])
    mn = statistics.median([n for n in new if n])
    print(f"{case:34} {mo:10.1f} {mn:10.1f} {statistics.median(ratios):7.2f}  "
          f"{min(ratios):8.2f}..{max(ratios):<8.2f}")
EOF
