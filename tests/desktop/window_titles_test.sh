#!/usr/bin/env bash
# Starts the real desktop program under Xvfb with openbox and reads the titles the window
# system shows (_NET_WM_NAME): exactly the program's texts, with nothing appended.
# Usage: window_titles_test.sh PATH-TO-tidro. Exit 77 (skipped) when a tool is missing.
set -uo pipefail
program=${1:?path of the tidro program}
for tool in Xvfb openbox xprop xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup-deps.sh installs it)"
    exit 77
  fi
done

. "$(dirname "$0")/desktop_session.sh"

"$box/prog/tidro" >"$box/tidro.out" 2>&1 &
pids+=($!)

failures=0
# Checks the title the window system shows for the window.
expect_title() {
  local id=$1 expected=$2 shown
  shown=$(xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  if [ "$shown" = "$expected" ]; then
    echo "ok: \"$shown\""
  else
    echo "FAILED: the window system shows \"$shown\", expected \"$expected\""
    failures=$((failures + 1))
  fi
}

main=$(window '^Tidro')
if [ -z "$main" ]; then
  echo "FAILED: the main window did not appear"; cat "$box/tidro.out"; exit 1
fi
expect_title "$main" "Tidro"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
sleep 0.3
# New item (Insert) opens the wizard; a name and Next (Enter) reach the folders page, whose
# Change (Alt+G) opens the folder picker.
xdotool key --clearmodifiers Insert
wizard=$(window 'Junk file type wizard')
if [ -z "$wizard" ]; then
  echo "FAILED: the wizard did not open"; exit 1
fi
expect_title "$wizard" "Junk file type wizard"
xdotool type --delay 20 "Temp"
xdotool key --clearmodifiers Return
sleep 0.3
xdotool key --clearmodifiers alt+g
picker=$(window 'Choose folders to search')
if [ -z "$picker" ]; then
  echo "FAILED: the folder picker did not open"; exit 1
fi
expect_title "$picker" "Tidro - Choose folders to search"
exit $((failures > 0))
