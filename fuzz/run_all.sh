#!/usr/bin/env bash
# Builds every libFuzzer target (clang, with the fuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one in turn across several cores
# for a given number of runs.
#
#   bash fuzz/run_all.sh [-j JOBS] [-n RUNS] [-b BUILD] [-o DIR] [TARGET...]
#
#   -j JOBS   processes per target (default: one per core)
#   -n RUNS   runs per target, shared out among its processes (default 1000000)
#   -b BUILD  build folder (default build-fuzz)
#   -o DIR    working folder: corpora, logs, findings (default BUILD/work)
#   TARGET    the targets to run, e.g. fuzz_doc_loader (default: every one)
#
# Each target's corpus starts from its seeds (fuzz/seeds/TARGET and the test
# files of its kind under tests/data) and grows in DIR/corpus/TARGET; its
# processes share it. A crash, an input that runs longer than the time limit
# (a hang) or a leak stops that process and leaves the input in
# DIR/findings/TARGET; the script then exits with status 1 (slow-unit-*
# files there only report slow inputs). At the end it
# prints each target's total runs, runs per second, time and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
runs=1000000
build=build-fuzz
work=
while getopts "j:n:b:o:h" opt; do
    case $opt in
        j) jobs=$OPTARG ;;
        n) runs=$OPTARG ;;
        b) build=$OPTARG ;;
        o) work=$OPTARG ;;
        *)
            sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
            exit 2
            ;;
    esac
done
shift $((OPTIND - 1))
work=${work:-$build/work}
if ! [[ $jobs =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "run_all.sh: JOBS and RUNS must be positive numbers" >&2
    exit 2
fi

all_targets=()
for src in fuzz/*.cpp; do all_targets+=("$(basename "$src" .cpp)"); done
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    if [[ ! -f fuzz/$t.cpp ]]; then
        echo "run_all.sh: no fuzz target $t (have: ${all_targets[*]})" >&2
        exit 2
    fi
done

# An optimised build with debug information: the sanitizers' reports stay
# readable and each run costs a fraction of a debug build's.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKANZORA_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Every sanitizer report stops its process and counts as a finding; the
# build already makes undefined behaviour fatal, these make sure no option
# from the environment turns that off.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}halt_on_error=1:abort_on_error=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

# The test files each target starts from.
seed_patterns() {
    case $1 in
        fuzz_doc_loader) echo "*.mlk" ;;
        fuzz_midi_loader) echo "*.mid *.midi" ;;
        fuzz_musicxml_loader) echo "*.musicxml *.xml" ;;
        fuzz_musicxml_archive) echo "*.mxl" ;;
    esac
}

# Reads one figure ("stat::NAME: VALUE") from a process's log; 0 without it.
stat_of() {
    local v
    v=$(grep -a "^stat::$2:" "$1" | tail -n 1 | awk '{print $2}')
    echo "${v:-0}"
}

failed=0
summary=()
for t in "${targets[@]}"; do
    corpus=$work/corpus/$t
    seeds=$work/seeds/$t
    findings=$work/findings/$t
    logs=$work/logs/$t
    rm -rf "$seeds" "$logs"
    mkdir -p "$corpus" "$seeds" "$findings" "$logs"
    [[ -d fuzz/seeds/$t ]] && cp fuzz/seeds/"$t"/* "$seeds"/ 2>/dev/null || true
    for pattern in $(seed_patterns "$t"); do
        find tests/data -type f -name "$pattern" -exec cp {} "$seeds"/ \;
    done
    dict=()
    [[ -f fuzz/$t.dict ]] && dict=("-dict=fuzz/$t.dict")

    per_job=$(((runs + jobs - 1) / jobs))
    echo "== $t: $jobs processes x $per_job runs ($(ls "$seeds" | wc -l) seeds); logs in $logs"
    start=$(date +%s)
    pids=()
    for ((k = 1; k <= jobs; ++k)); do
        # -timeout: an input that runs longer counts as a hang. Inputs take
        # milliseconds; the limit is generous because it is measured on the
        # wall clock, and on a busy machine one input was seen to take ten
        # seconds (slow-unit-* files in the findings report such inputs and
        # are no failure). The first corpus folder receives what the
        # processes find; each rereads it once a minute (every second, the
        # default, lists a large corpus so often that it costs a sixth of
        # the time).
        "$build"/fuzz/"$t" "${dict[@]}" -runs="$per_job" -timeout=120 -rss_limit_mb=4096 -reload=60 \
            -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds" \
            >"$logs/$k.log" 2>&1 &
        pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    seconds=$(($(date +%s) - start))
    # A report that did not stop its process is a finding all the same.
    if grep -aqE "runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer" "$logs"/*.log; then
        status=1
    fi

    total=0
    peak=0
    for ((k = 1; k <= jobs; ++k)); do
        log=$logs/$k.log
        total=$((total + $(stat_of "$log" number_of_executed_units)))
        rss=$(stat_of "$log" peak_rss_mb)
        ((rss > peak)) && peak=$rss
    done
    rate=$((total / (seconds > 0 ? seconds : 1)))
    line="$t: $total runs in $seconds s, $rate runs/s over $jobs processes, peak RSS ${peak} MB per process"
    if [[ $status != 0 ]]; then
        line="$line, FAILED (see $logs and $findings)"
        failed=1
    fi
    echo "$line"
    summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
