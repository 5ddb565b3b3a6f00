#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD"
# Debug builds record the build folder in their objects; leaving it out of the
# cache key lets a fresh clone in another folder reuse the last build's
# objects (only the debugger's source paths then point at that other folder).
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kanzora
exec build/host/kanzora "$@"
