#!/usr/bin/env bash
# The Debian packages installed as a user installs them, on a machine that
# has nothing else: a minimal root of this machine's Debian release (made by
# mmdebstrap from the Debian sources this machine's apt already uses), where
# `apt-get install ./orvalune_*.deb` has to find every library the package
# declares.  There the player must report its version and packaged plug-in,
# render a clip that ffprobe reads, and have its man page, completion and
# documentation where Debian puts them; the GStreamer element must load in
# GStreamer's own tools and draw in a pipeline; purging must leave nothing.
#   check_package_in_clean_root.sh BUILD_DIR
# Exits 77 (skipped), with one line saying why, where it cannot run: not
# root, no right to mount, no mmdebstrap, cpack or dpkg-shlibdeps, or no
# Debian mirror reachable.
set -euo pipefail
skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The checks run inside the new root, from mmdebstrap's customize hook (so
# with /proc, /sys and /dev mounted and apt's lists still there):
#   check_package_in_clean_root.sh --inside ROOT PACKAGES_DIR
if [[ ${1-} == --inside ]]; then
  root=$2
  packages=$3
  in_root() { chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

  mkdir -p "$root/tmp/packages"
  cp "$packages"/*.deb "$root/tmp/packages/"
  player_deb=$(cd "$root/tmp/packages" && ls orvalune_*.deb)
  in_root apt-get install -y -q --no-install-recommends "/tmp/packages/$player_deb" >"$packages/apt.log" 2>&1 ||
    fail "apt-get cannot install $player_deb: $(tail -n 20 "$packages/apt.log")"

  version=$(in_root orvalune --version 2>&1) || fail "the packaged player does not start: $version"
  grep -q '^orvalune [0-9]' <<<"$version" || fail "--version names no version: $version"
  plugin=$(sed -n 's/^plug-in: //p' <<<"$version")
  [[ $plugin == /usr/lib/orvalune/libOrvalune.so ]] ||
    fail "the packaged player would load '$plugin', not its own plug-in"

  in_root orvalune render --demo --start 12 --duration 1 --size 64x36 --quiet -o /tmp/clip.mp4 ||
    fail "the packaged player cannot render"
  frames=$(ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=nb_read_frames -of csv=p=0 "$root/tmp/clip.mp4")
  [[ $frames == 60 ]] || fail "the packaged player's clip has $frames frames, not 60"

  for file in /usr/share/man/man1/orvalune.1.gz /usr/share/bash-completion/completions/orvalune \
    /usr/share/doc/orvalune/copyright /usr/share/doc/orvalune/changelog.gz; do
    [[ -f $root$file ]] || fail "the package has no $file"
  done
  zcat "$root/usr/share/man/man1/orvalune.1.gz" | grep -q -- '--duration' ||
    fail "the packaged man page lacks render's options"
  changelog_version=$(zcat "$root/usr/share/doc/orvalune/changelog.gz" | sed -n '1s/^orvalune (\([^)]*\)).*/\1/p')
  package_version=$(in_root dpkg-query -W -f '${Version}' orvalune)
  [[ $changelog_version == "$package_version" ]] ||
    fail "the changelog's last entry is for $changelog_version, the package is $package_version"

  element_deb=$(cd "$root/tmp/packages" && ls gstreamer1.0-orvalune_*.deb 2>/dev/null || true)
  if [[ -n $element_deb ]]; then
    in_root apt-get install -y -q --no-install-recommends "/tmp/packages/$element_deb" >>"$packages/apt.log" 2>&1 ||
      fail "apt-get cannot install $element_deb: $(tail -n 20 "$packages/apt.log")"
    # Every library the element needs is there before GStreamer's tools
    # (which bring libraries of their own) are installed.
    element=$(in_root dpkg -L gstreamer1.0-orvalune | grep 'libgstorvalune\.so$')
    missing=$(in_root ldd "$element" | grep 'not found' || true)
    [[ -z $missing ]] || fail "the element's package lacks dependencies: $missing"
    in_root apt-get install -y -q --no-install-recommends gstreamer1.0-tools gstreamer1.0-plugins-base \
      >>"$packages/apt.log" 2>&1 || fail "apt-get cannot install GStreamer's tools"
    in_root gst-inspect-1.0 orvalune >"$packages/inspect.log" 2>&1 ||
      fail "GStreamer does not find the packaged element: $(tail -n 5 "$packages/inspect.log")"
    in_root gst-launch-1.0 -q audiotestsrc num-buffers=20 ! audioconvert ! audioresample ! orvalune ! \
      video/x-raw,width=64,height=36 ! fakesink >"$packages/launch.log" 2>&1 ||
      fail "the packaged element cannot draw: $(tail -n 5 "$packages/launch.log")"
  fi

  in_root apt-get purge -y -q orvalune ${element_deb:+gstreamer1.0-orvalune} >>"$packages/apt.log" 2>&1 ||
    fail "apt-get cannot purge the packages"
  left=$(cd "$root" && ls -d usr/bin/orvalune usr/lib/orvalune usr/share/doc/orvalune \
    usr/lib/*/gstreamer-1.0/libgstorvalune.so 2>/dev/null || true)
  [[ -z $left ]] || fail "purging the packages left: $left"
  exit 0
fi

build=$(cd "$1" && pwd)
script=$(readlink -f "$0")

[[ $(id -u) == 0 ]] || skip "making a Debian root needs root"
for tool in mmdebstrap cpack dpkg-shlibdeps ffprobe; do
  command -v "$tool" >/dev/null || skip "no $tool"
done
[[ -f $build/CPackConfig.cmake ]] || skip "this build makes no Debian package"

# This machine's Debian release and the Debian sources its apt uses.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
[[ -n $codename ]] || skip "this is no Debian release with a codename"
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Created-By: Packages' 'Origin: Debian' "Architecture: $(dpkg --print-architecture)" |
  grep -E " $codename(-[a-z]+)? " | sort -u)
[[ ${#sources[@]} -gt 0 ]] || skip "apt has no Debian $codename sources"
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
read -r uri release _ <<<"${sources[0]}"
/usr/lib/apt/apt-helper download-file "${uri}dists/$release/InRelease" "$scratch/InRelease" \
  >/dev/null 2>&1 || skip "cannot reach ${uri}"

(cd "$build" && cpack -G DEB -B "$scratch/packages" >"$scratch/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -n 20 "$scratch/cpack.log")"
ls "$scratch"/packages/orvalune_*.deb >/dev/null 2>&1 || fail "cpack made no orvalune package"

# Debian's own checks of a package, where lintian is installed.  Left as
# they are: the team's address is no real one, and cpack's postinst runs
# ldconfig for the plug-in in /usr/lib/orvalune, which no one links to.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning \
    --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog,maintscript-calls-ldconfig \
    "$scratch"/packages/*.deb >"$scratch/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]:' "$scratch/lintian.log" || tail -n 5 "$scratch/lintian.log")"
fi

# mmdebstrap's root mode mounts /proc, /sys and /dev in the new root; a
# container without the right to mount cannot make one.
mkdir "$scratch/mount-probe"
mount -t tmpfs orvalune-probe "$scratch/mount-probe" 2>/dev/null ||
  skip "no right to mount file systems here (a Debian root needs /proc and /dev)"
umount "$scratch/mount-probe"

mirrors=()
for source in "${sources[@]}"; do
  read -r uri release component <<<"$source"
  mirrors+=("deb $uri $release $component")
done
mmdebstrap --variant=apt --mode=root --quiet \
  --customize-hook="'$script' --inside \"\$1\" '$scratch/packages'" \
  "$codename" "$scratch/root" "${mirrors[@]}" >"$scratch/mmdebstrap.log" 2>&1 || {
  grep -h '^FAIL' "$scratch/mmdebstrap.log" >&2 ||
    fail "mmdebstrap failed: $(tail -n 20 "$scratch/mmdebstrap.log")"
  exit 1
}
echo "the Debian packages in a clean $codename root: ok ($(cd "$scratch/packages" && ls ./*.deb | tr '\n' ' '))"
