#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages/*.txt that are not installed yet.
# Safe to run again: with everything present it changes nothing and needs no network.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$here"/packages/*.txt)

wanted=()
for list in "${lists[@]}"; do
  while read -r package _; do
    case "$package" in ''|'#'*) continue ;; esac
    wanted+=("$package")
  done < "$list"
done

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another install on the machine (a second test step, a second work tree) holds dpkg's lock for a
# while; waiting for it beats failing a step over it.
lock_wait=(-o DPkg::Lock::Timeout=600)
apt-get "${lock_wait[@]}" update -q
apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
