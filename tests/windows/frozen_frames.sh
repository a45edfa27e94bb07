#!/usr/bin/env bash
# The frozen frames: a CRC of every frame of each fixed run of
# reference_run.h, kept in tests/ref/RUN.crc.  HOST... is a host command that
# takes the run's name as its last argument (linux_host LIBRARY, or
# wine_host.sh ... win_host.exe DLL).
#   frozen_frames.sh check REF_DIR RUN HOST...   the run's frames against its file
#   frozen_frames.sh runs REF_DIR HOST...        one file for every run, no other
#   frozen_frames.sh write REF_DIR HOST...       writes every run's file anew
set -euo pipefail
mode=$1 ref_dir=$2
shift 2

regenerate="cmake --build BUILD_DIR --target frozen_frames"

case $mode in
  check)
    run=$1
    shift
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if ! "$@" "$run" | tr -d '\r' > "$work/frames.crc"; then
      echo "the host failed on run $run:"
      grep -v '^[0-9]* [0-9a-f]*$' "$work/frames.crc" | head -5 || true
      exit 1
    fi
    if ! cmp -s "$ref_dir/$run.crc" "$work/frames.crc"; then
      echo "run $run: the frames differ from the frozen ones; first differences (frame crc):"
      diff "$ref_dir/$run.crc" "$work/frames.crc" | head -10 || true
      echo "If the change is meant, regenerate them with: $regenerate"
      echo "and say in the commit why the frames changed."
      exit 1
    fi
    echo "run $run: $(wc -l < "$work/frames.crc") frames identical to the frozen ones"
    ;;
  runs)
    expected=$("$@" --list | tr -d '\r' | sort)
    present=$(cd "$ref_dir" && ls -- *.crc 2>/dev/null | sed 's/\.crc$//' | sort)
    if [ "$expected" != "$present" ]; then
      echo "the runs and the files in $ref_dir differ (< runs, > files):"
      diff <(echo "$expected") <(echo "$present") || true
      echo "regenerate them with: $regenerate"
      exit 1
    fi
    echo "$(echo "$expected" | wc -l) runs, each with its file"
    ;;
  write)
    rm -f "$ref_dir"/*.crc
    for run in $("$@" --list | tr -d '\r'); do
      "$@" "$run" | tr -d '\r' > "$ref_dir/$run.crc.new"
      mv "$ref_dir/$run.crc.new" "$ref_dir/$run.crc"
      echo "$run: $(wc -l < "$ref_dir/$run.crc") frames"
    done
    ;;
  *)
    echo "usage: $0 check|runs|write REF_DIR ..." >&2
    exit 2
    ;;
esac
