#!/usr/bin/env bash
# The player as installed: `cmake --install` into a fresh prefix and, where
# cpack and dpkg are at hand, the Debian package unpacked into a fresh
# folder.  Each installed player must find its own installed plug-in (not
# the build tree's), render a short clip that ffprobe reads, and come with
# its man page and bash completion.
#   check_installed_player.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check ROOT BINDIR: the tree under ROOT, whose player is ROOT/BINDIR/orvalune.
check() {
  local root=$1 player=$1/$2/orvalune
  [[ -x $player ]] || fail "no player at $player"

  local version
  version=$(env -u ORVALUNE_PLUGIN "$player" --version)
  grep -q '^orvalune [0-9]' <<<"$version" || fail "--version names no version: $version"
  grep -q '^FFmpeg ' <<<"$version" || fail "--version names no FFmpeg: $version"
  grep -q '^SDL [0-9]' <<<"$version" || fail "--version names no SDL: $version"
  local plugin
  plugin=$(sed -n 's/^plug-in: //p' <<<"$version")
  [[ $plugin == "$root"/* && -f $plugin ]] || fail "the installed player would load '$plugin'"

  env -u ORVALUNE_PLUGIN "$player" render --demo --start 12 --duration 1 --size 64x36 --quiet \
    -o "$root/clip.mp4" || fail "the installed player cannot render"
  local frames
  frames=$(ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=nb_read_frames -of csv=p=0 "$root/clip.mp4")
  [[ $frames == 60 ]] || fail "the installed player's clip has $frames frames, not 60"

  local man
  man=$(find "$root" -name orvalune.1 -o -name orvalune.1.gz | head -n 1)
  [[ -n $man ]] || fail "no man page under $root"
  zcat -f "$man" | grep -q -- '--duration' || fail "the man page lacks render's options"
  if command -v groff >/dev/null; then
    zcat -f "$man" | groff -man -Tutf8 -ww -z 2>&1 | (! grep .) || fail "groff warns about the man page"
  fi

  [[ -f $root/include/orvalune_plugin.h || -f $root/usr/include/orvalune_plugin.h ]] ||
    fail "no plug-in header under $root"

  local completion words
  completion=$(find "$root" -path '*bash-completion/completions/orvalune' | head -n 1)
  [[ -n $completion ]] || fail "no bash completion under $root"
  words=$(PATH="$(dirname "$player"):$PATH" bash -c '
    source "$1"
    COMP_WORDS=(orvalune render --dur); COMP_CWORD=2; _orvalune; echo "${COMPREPLY[*]}"
    COMP_WORDS=(orvalune sn); COMP_CWORD=1; _orvalune; echo "${COMPREPLY[*]}"' _ "$completion")
  [[ $words == $'--duration\nsnapshot' ]] || fail "bash completion gave '$words'"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check "$scratch/prefix" bin
echo "installed with cmake --install: ok"

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$scratch/cpack.log")"
  deb=$(find "$scratch/package" -maxdepth 1 -name 'orvalune_*.deb' | head -n 1)
  [[ -n $deb ]] || fail "cpack made no Debian package"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q libavcodec <<<"$depends" || fail "the package does not depend on libavcodec: $depends"
  dpkg-deb -x "$deb" "$scratch/unpacked"
  check "$scratch/unpacked" usr/bin
  echo "the Debian package unpacked: ok ($(basename "$deb"))"
fi
