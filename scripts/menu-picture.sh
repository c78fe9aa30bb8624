#!/usr/bin/env bash
# Takes the README's picture of the module's menu: the 64-bit host window under Wine on an X server
# without a screen, the menu dropped down by the keys a user presses, the screen saved and cut to
# what is on it. Usage: scripts/menu-picture.sh [OUTPUT.png], docs/menu.png by default.
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/menu.png}
source scripts/wine-env.sh

scripts/install-deps.sh scripts/packages/build.txt scripts/packages/windows.txt
scripts/setup-wine.sh >/dev/null
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 --target show_menu >/dev/null

start_display
trap stop_display EXIT
ensure_wine_prefix
# No window manager runs here, so Wine draws the window's frame and title itself.
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1

said=$(mktemp)
"$wine64" build/windows-x64/show_menu.exe >"$said" 2>&1 &
shown=$!
for _ in $(seq 600); do
  grep -q "menu open" "$said" && break
  kill -0 "$shown" 2>/dev/null || { cat "$said" >&2; exit 1; }
  sleep 0.1
done
grep -q "menu open" "$said" || { echo "menu-picture: the menu did not open" >&2; exit 1; }
rm -f "$said"

screen=$(mktemp --suffix=.png)
import -window root "$screen"
kill "$shown"
wait "$shown" 2>/dev/null || true
mkdir -p "$(dirname "$output")"
# The X server's empty screen is black: cut it away and keep a small palette.
convert "$screen" -trim +repage -colors 64 "PNG8:$output"
rm -f "$screen"
echo "menu-picture: $output"
