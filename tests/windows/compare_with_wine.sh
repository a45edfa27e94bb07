#!/usr/bin/env bash
# Runs the reference run in the Windows plug-in under Wine and in the Linux
# library, and requires identical output: the same frames, pixel for pixel.
#   compare_with_wine.sh WINE win_host.exe Orvalune.dll linux_host libOrvalune.so PREFIX
set -euo pipefail
wine=$1 win_host=$2 dll=$3 linux_host=$4 library=$5 prefix=$6

if [ -z "$wine" ] || [ "$wine" = "WINE-NOTFOUND" ] || ! command -v "$wine" >/dev/null; then
  echo "Wine is not installed: the Windows plug-in cannot be run here (skipped)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$linux_host" "$library" > "$work/linux.txt"
if ! "$(dirname "$0")/wine_host.sh" "$wine" "$prefix" "$win_host" "$dll" \
    > "$work/windows.raw" 2> "$work/wine.err"; then
  echo "the Windows host failed:"
  tr -d '\r' < "$work/windows.raw" | grep -v '^frame [0-9]* [0-9a-f]*$' || true
  tail -5 "$work/wine.err"
  exit 1
fi
tr -d '\r' < "$work/windows.raw" > "$work/windows.txt"

if ! cmp -s "$work/linux.txt" "$work/windows.txt"; then
  echo "the Windows and Linux frames differ; first differences:"
  diff "$work/linux.txt" "$work/windows.txt" | head -10
  exit 1
fi
tail -1 "$work/linux.txt"
echo "Windows and Linux frames identical ($(grep -c '^frame [0-9]' "$work/linux.txt") frames)"
