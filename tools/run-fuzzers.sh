#!/usr/bin/env bash
# Runs every fuzzer for a bounded time from its committed seed corpus.
#   tools/run-fuzzers.sh BUILD_DIR CORPUS_DIR SECONDS
# New inputs go to a scratch folder, so the committed corpus stays as it is.
# A failure stops the run with the fuzzer's report and the failing input
# (base64), which replays with: FUZZER INPUT_FILE
set -euo pipefail
build=$1 corpus=$2 seconds=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for fuzzer in "$build"/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  mkdir -p "$scratch/$name"
  echo "== fuzzing $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$scratch/$name-" "$scratch/$name" "$corpus/$name" \
      > "$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log"
    for input in "$scratch/$name"-*; do
      [ -f "$input" ] || continue
      echo "failing input $(basename "$input") (base64):"
      base64 -w0 "$input"
      echo
    done
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$scratch/$name.log" || true
done
