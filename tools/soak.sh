#!/usr/bin/env bash
# The full soak: 48 simulated hours of play (about a quarter of an hour of
# real time), a report line per simulated hour.  Builds the soak program
# first; extra arguments go to it (e.g. --hours 4).
#
#   tools/soak.sh [BUILD_DIR] [soak options...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
if [[ $# -gt 0 && $1 != --* ]]; then
  build_dir=$1
  shift
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target soak >/dev/null
exec "$build_dir/tools/soak" --hours 48 --report-every 1 "$@"
