#!/usr/bin/env bash
# The player's speed: frames per second of `orvalune render --demo` (the
# whole demo, 60 fps) at 1280x720 and 1920x1080, written as MP4 and with
# --no-encode (every frame rendered, nothing converted, encoded or written:
# the ceiling the library and the audio set).  Each case runs REPEAT times
# (default 3) and the fastest run counts, since the machine may be shared;
# the core count and load average are printed with the figures.  Builds the
# player first.
#
#   tools/bench_player.sh [BUILD_DIR]        REPEAT=5 tools/bench_player.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
repeat=${REPEAT:-3}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target orvalune >/dev/null
player=$build_dir/player/orvalune

# The file goes to the disk beside the build, as a user's would.
scratch=$(mktemp -d "$build_dir/bench_player.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Frames per second of the fastest of $repeat runs of one case.
best_fps() {
  local best=0 fps
  for ((run = 0; run < repeat; ++run)); do
    fps=$("$player" render --demo --quiet --timings "$@" 2>&1 >/dev/null |
      sed -n 's/.*(\([0-9.]*\) fps).*/\1/p')
    [[ -n $fps ]] || { echo "bench_player: orvalune render $* failed" >&2; exit 1; }
    best=$(awk -v a="$best" -v b="$fps" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "$best"
}

echo "cores: $(nproc), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in 1280x720 1920x1080; do
  mp4=$(best_fps --size "$size" --force -o "$scratch/demo.mp4")
  bytes=$(stat -c %s "$scratch/demo.mp4")
  none=$(best_fps --size "$size" --no-encode)
  printf '%-9s  MP4 %6.1f fps (%d MB)   --no-encode %6.1f fps\n' "$size" "$mp4" \
    $((bytes / 1000000)) "$none"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
