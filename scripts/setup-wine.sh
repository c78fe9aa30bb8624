#!/usr/bin/env bash
# Makes this machine run Windows programs of both widths under Wine: the 64-bit Wine from the
# package lists, and the 32-bit Wine, which needs the i386 architecture and, on a kernel that runs
# no 32-bit programs, qemu registered as the loader of i386 programs. Safe to run again: with
# everything in place it changes nothing and needs no network.
#
# Prints one last line that the Wine test step reads: "wine32: ready" or "wine32: unavailable:
# <reason>". Exits non-zero only when the 64-bit Wine itself is missing.
# No -e: what fails on the way to the 32-bit Wine becomes the reason on that last line.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

say() { echo "setup-wine: $*" >&2; }
root() { [ "$(id -u)" -eq 0 ]; }

"$here/install-deps.sh" "$here/packages/wine.txt" || say "could not install the Wine packages"
# Debian puts the two loaders here and only a chooser script on the path.
loader64=/usr/lib/wine/wine64
loader32=/usr/lib/wine/wine
if [ ! -x "$loader64" ]; then
  say "the 64-bit Wine ($loader64) is missing and could not be installed"
  echo "wine32: unavailable: the 64-bit Wine is missing too"
  exit 1
fi

install_wine32() {
  [ -x "$loader32" ] && return 0
  root || { echo "the 32-bit Wine is not installed and installing it needs root"; return 1; }
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386 || { echo "dpkg cannot add the i386 architecture"; return 1; }
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Waits for dpkg's lock, as install-deps.sh does: another install may be running.
  local lock_wait=(-o DPkg::Lock::Timeout=600)
  apt-get "${lock_wait[@]}" update -q >&2 || { echo "apt-get update failed"; return 1; }
  apt-get "${lock_wait[@]}" install -y -q --no-install-recommends wine32:i386 >&2 ||
    { echo "apt-get could not install wine32:i386"; return 1; }
  [ -x "$loader32" ] || { echo "wine32:i386 installed no $loader32"; return 1; }
}

# A kernel without 32-bit support runs the i386 programs through qemu's user-mode emulator.
register_qemu() {
  local binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    root || { echo "binfmt_misc is not mounted and mounting it needs root"; return 1; }
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
      { echo "cannot mount binfmt_misc at $binfmt"; return 1; }
  fi
  [ -e "$binfmt/qemu-i386" ] && return 0
  root || { echo "registering qemu-i386 for i386 programs needs root"; return 1; }
  "$here/install-deps.sh" <(echo qemu-user) >&2 || { echo "apt-get could not install qemu-user"; return 1; }
  local qemu
  qemu=$(command -v qemu-i386-static || command -v qemu-i386) ||
    { echo "qemu-user installed no qemu-i386"; return 1; }
  # ELF, 32-bit, little-endian, executable or shared object, machine i386.
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::$magic:$mask:$qemu:OCF" >"$binfmt/register" 2>/dev/null ||
    { echo "the kernel refused to register $qemu for i386 programs"; return 1; }
}

# The proof is a 32-bit program that runs.
check_wine32() {
  local version
  version=$("$loader32" --version 2>&1) ||
    { echo "the 32-bit Wine loader does not start ($version)"; return 1; }
}

wine32_status() {
  local reason
  reason=$(install_wine32) || { echo "wine32: unavailable: $reason"; return; }
  if ! reason=$(check_wine32); then
    reason=$(register_qemu) || { echo "wine32: unavailable: $reason"; return; }
    reason=$(check_wine32) || { echo "wine32: unavailable: $reason"; return; }
  fi
  echo "wine32: ready"
}

wine32_status
