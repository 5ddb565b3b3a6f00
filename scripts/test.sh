#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test. The benchmarks are built too, but not run.
#
#   bash scripts/test.sh            the suite once, one job per core
#   bash scripts/test.sh --stress   the suite three times in a row with four
#                                   jobs per core, as on a loaded machine, then
#                                   the sound engine, playback and preview tests
#                                   under ThreadSanitizer (a small build of their
#                                   own in build-tsan); run it before handing in
#                                   work
set -euo pipefail
cd "$(dirname "$0")/.."
stress=0
case "${1:-}" in
    "") ;;
    --stress) stress=1 ;;
    *)
        echo "usage: bash scripts/test.sh [--stress]" >&2
        exit 2
        ;;
esac
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD"
# Debug builds record the build folder in their objects; leaving it out of the
# cache key lets a fresh clone in another folder reuse the last build's
# objects (only the debugger's source paths then point at that other folder).
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKANZORA_TESTS=ON -DKANZORA_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd build-test
if [[ $stress == 0 ]]; then
    ctest --output-on-failure -j "$jobs" --timeout 1800
    exit 0
fi
# Far more tests at once than there are cores: a test that waits on the wall
# clock instead of a condition fails here long before it fails in CI.
stress_jobs=$((jobs * 4))
for run in 1 2 3; do
    echo "stress run $run of 3: ctest -j $stress_jobs on $jobs cores"
    ctest --output-on-failure -j "$stress_jobs" --timeout 1800
done
cd ..
# The threads of the sound engine under ThreadSanitizer: any report fails its
# test. The race probe must be reported, or the suppressions hide our code.
echo "ThreadSanitizer: sound engine, playback and preview tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKANZORA_TESTS=ON -DKANZORA_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target sound_thread_tests tsan_race_probe
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 1800
