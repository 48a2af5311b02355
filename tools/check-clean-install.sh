#!/usr/bin/env bash
# Installs both packages on a fresh Debian 12 and runs the README's offline demo there, as a user
# would after `apt install`: debootstrap (minbase) into a temporary directory, apt inside it by
# chroot. Not part of the test suite: needs root and network, takes some minutes and about 2 GB.
#
#   tools/check-clean-install.sh [--upgrade-from OLD.deb] [DIR]
#
# The demo runs on an X server (Xvfb, installed in the chroot after the packages), as on a desktop.
# DIR holds tovrin-lookup_*.deb and tovrin-replica_*.deb (default build/, after `cpack -G DEB`).
# --upgrade-from installs that earlier package first, so that the new ones install over it.
# KEEP=1 keeps the directory for a look inside.
set -euo pipefail
cd "$(dirname "$0")/.."
me=check-clean-install
die() { echo "$me: $*" >&2; exit 1; }

old=""
if [ "${1:-}" = "--upgrade-from" ]; then
  [ -f "${2:-}" ] || die "--upgrade-from needs a .deb"
  old=$(realpath "$2")
  shift 2
fi
dir=${1:-build}
lookup=$(ls "$dir"/tovrin-lookup_*.deb 2>/dev/null | sort -V | tail -n 1)
replica=$(ls "$dir"/tovrin-replica_*.deb 2>/dev/null | sort -V | tail -n 1)
[ -n "$lookup" ] && [ -n "$replica" ] || die "no tovrin-lookup and tovrin-replica packages in $dir (run cpack -G DEB in build/)"
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot)"
if ! command -v debootstrap >/dev/null 2>&1; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

target=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-clean.XXXXXX")
cleanup() {
  for m in dev/shm dev proc; do umount "$target/$m" 2>/dev/null || true; done
  if [ "${KEEP:-}" = 1 ]; then echo "$me: kept $target"; else rm -rf "$target" "$target.log"; fi
}
trap cleanup EXIT

echo "$me: debootstrap bookworm into $target"
debootstrap --variant=minbase bookworm "$target" http://deb.debian.org/debian >"$target.log" 2>&1 ||
  die "debootstrap failed; see $target.log"
mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
mount -t tmpfs tmpfs "$target/dev/shm" # the browser's shared memory
in_root() { chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
apt_install() { in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"; }

in_root apt-get update -q
if [ -n "$old" ]; then
  cp "$old" "$target/tmp/"
  echo "$me: installing the earlier $(basename "$old")"
  apt_install "/tmp/$(basename "$old")"
fi
cp "$lookup" "$replica" "$target/tmp/"
echo "$me: installing $(basename "$lookup") and $(basename "$replica")"
apt_install "/tmp/$(basename "$lookup")" "/tmp/$(basename "$replica")"
in_root dpkg -s tovrin-lookup tovrin-replica | grep -E '^(Package|Status|Version):'
echo "$me: installing an X server for the demo"
apt_install --no-install-recommends xvfb xauth >/dev/null

# The README's demo block, word for word, but for its port when another program holds 8080 (the
# chroot shares the network); the replica server it starts ends with it. As root the browser needs
# its sandbox off.
port=8080
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
while port_taken "$port"; do port=$((20000 + RANDOM % 40000)); done
{
  echo 'trap '\''kill $! 2>/dev/null'\'' EXIT'
  awk '/^Offline demo with both packages installed/ { on = 1; next }
       on && /^```sh/ { inside = 1; next }
       inside && /^```/ { exit }
       inside { print }' README.md | sed "s/8080/$port/g"
} >"$target/tmp/demo.sh"
[ "$(wc -l <"$target/tmp/demo.sh")" -gt 1 ] || die "no offline demo found in README.md"
echo "$me: the README's offline demo:"
sed 's/^/  /' "$target/tmp/demo.sh"
status=0
in_root env QTWEBENGINE_DISABLE_SANDBOX=1 \
  xvfb-run -a bash -e /tmp/demo.sh >"$target/tmp/demo.out" 2>"$target/tmp/demo.err" || status=$?
echo "$me: exit status $status; standard output:"
sed 's/^/  /' "$target/tmp/demo.out"
echo "$me: standard error:"
sed 's/^/  /' "$target/tmp/demo.err"
[ "$status" -eq 0 ] || die "the demo failed"
tr -d '\r' <"$target/tmp/demo.out" | grep -qx 'AppWay=C3' || die "no AppWay=C3"
tr -d '\r' <"$target/tmp/demo.out" | grep -qx 'RLDate=2024/03/06' || die "no RLDate=2024/03/06"
[ ! -s "$target/tmp/demo.err" ] || die "the demo wrote to standard error"
echo "$me: the offline demo works on a clean system"
