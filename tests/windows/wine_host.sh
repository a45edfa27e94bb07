#!/usr/bin/env bash
# Runs the Windows test host on the plug-in under Wine, in its own prefix.
#   wine_host.sh WINE PREFIX win_host.exe Orvalune.dll [ARGUMENTS...]
set -euo pipefail
wine=$1 prefix=$2 win_host=$3 dll=$4
shift 4
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
mkdir -p "$prefix"
exec "$wine" "$win_host" "$(winepath -w "$dll" 2>/dev/null || echo "$dll")" "$@"
