#!/usr/bin/env bash
# Fetches Scintilla's source, with its Win32 layer, from Debian's `scite` source package into DIR:
#
#   scripts/fetch-scintilla.sh DIR
#
# leaves DIR/scintilla/ with Scintilla's src/, include/ and win32/ and nothing of the rest of the
# package. apt-get fetches the package from the machine's own Debian archive, by a deb-src list of
# our own under DIR/apt/, so the machine's apt configuration and package lists stay as they are;
# apt checks the files against the archive's signed index, as for any package. Needs no root and
# no dpkg-dev. With DIR/scintilla/ already there it does nothing and needs no network.
set -euo pipefail

fail() { echo "fetch-scintilla: $*" >&2; exit 1; }

[ $# -eq 1 ] || fail "usage: $0 DIR"
dir=$(mkdir -p "$1" && cd "$1" && pwd) || fail "cannot make the folder $1"
[ -f "$dir/scintilla/win32/makefile" ] && exit 0

apt_dir=$dir/apt
download=$dir/download
rm -rf "$apt_dir" "$download"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$download"

# The machine's own binary-package entries, each turned into a source entry for the main component
# with the same archive, suites and signing key: the key is what makes the download trusted.
deb822_entries() {
  awk '
    function flush() {
      if (deb && uris != "" && suites != "") {
        printf "Types: deb-src\n%s%sComponents: main\n", uris, suites
        if (signed != "") print signed
        print ""
      }
      deb = 0; uris = suites = signed = ""; field = ""
    }
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    /^[ \t]/ { if (field == "signed") signed = signed "\n" $0; next }
    {
      field = ""
      name = tolower($1)
      if (name == "types:") { for (i = 2; i <= NF; ++i) if ($i == "deb") deb = 1 }
      else if (name == "uris:") uris = $0 "\n"
      else if (name == "suites:") suites = $0 "\n"
      else if (name == "signed-by:") { signed = $0; field = "signed" }
    }
    END { flush() }
  ' "$@"
}

one_line_entries() {
  sed -n -E 's/^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+[^[:space:]]+).*/deb-src \1 main/p' "$@"
}

shopt -s nullglob
sources=(/etc/apt/sources.list.d/*.sources)
lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
existing_lists=()
for list in "${lists[@]}"; do [ -f "$list" ] && existing_lists+=("$list"); done
[ ${#sources[@]} -gt 0 ] && deb822_entries "${sources[@]}" >"$apt_dir/parts/debian.sources"
[ ${#existing_lists[@]} -gt 0 ] && one_line_entries "${existing_lists[@]}" >"$apt_dir/parts/debian.list"
if ! grep -qs 'deb-src' "$apt_dir/parts/debian.sources" "$apt_dir/parts/debian.list"; then
  fail "found no Debian archive (a 'deb' entry) in /etc/apt/sources.list or /etc/apt/sources.list.d/"
fi

apt_options=(
  -o Dir::Etc::SourceList=/dev/null
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  # The files land in a folder of ours, which apt's own download user may not be able to enter.
  -o APT::Sandbox::User=root
)
apt-get "${apt_options[@]}" -q update >"$apt_dir/update.log" 2>&1 ||
  { cat "$apt_dir/update.log" >&2; fail "apt-get update of the source lists failed"; }
(cd "$download" && apt-get "${apt_options[@]}" -q source --download-only scite) \
  >"$apt_dir/source.log" 2>&1 ||
  { cat "$apt_dir/source.log" >&2; fail "apt-get source scite failed"; }

# Only the component itself: the package also holds an editor application and its lexers, which
# building Scintilla does not need.
archives=("$download"/scite_*.orig.tar.*)
[ ${#archives[@]} -eq 1 ] || fail "apt-get source scite gave no single scite_*.orig.tar.* in $download"
rm -rf "$dir/scintilla.partial"
mkdir -p "$dir/scintilla.partial"
tar -xf "${archives[0]}" -C "$dir/scintilla.partial" --strip-components=1 \
  scintilla/src scintilla/include scintilla/win32 scintilla/License.txt scintilla/version.txt ||
  fail "${archives[0]} holds no scintilla/src, include and win32"
# Renamed only when complete, so that an interrupted run starts again instead of building from
# half the files.
mv "$dir/scintilla.partial" "$dir/scintilla"
rm -rf "$apt_dir/lists" "$apt_dir/cache"
echo "fetch-scintilla: Scintilla $(cat "$dir/scintilla/version.txt") from $(basename "${archives[0]}")"
