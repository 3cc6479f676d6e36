#!/usr/bin/env bash
# xsession.sh PREFIX PROGRAM.exe [ARGS...]: runs a window test of the Windows desktop
# program under Wine (scripts/wine-run.sh, in the Wine prefix PREFIX) with an X server of
# its own (Xvfb) and the openbox window manager. The display reaches Wine as
# TIDRO_WINE_DISPLAY. The prefix is the window tests' own: its wine server and desktop
# process are ended with the X server, so that nothing holds the caller's output open.
# Exits 77 (skipped) with the reason when Xvfb or openbox is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
shift
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup-deps.sh test installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  # The server must be gone, not only told to go: the next window test starts one in the
  # same prefix, and a server still ending then made that test fail without a word.
  WINEPREFIX="$(realpath -m "$prefix")/wine" wineserver -k 2>/dev/null || true
  WINEPREFIX="$(realpath -m "$prefix")/wine" timeout 30 wineserver -w 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The server picks a free display number and writes it to the pipe.
exec 8<> <(:)
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
  if read -r -t 0.1 display <&8 && [ -n "$display" ]; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
done
exec 8<&-
if [ -z "$display" ]; then
  echo "skipped: Xvfb did not start: $(tail -3 "$work/xvfb.log")"
  exit 77
fi
export DISPLAY=":$display"
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# openbox has taken over the screen once it names itself on the root window.
for _ in $(seq 50); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; then break; fi
  sleep 0.1
done
export TIDRO_WINE_DISPLAY="$DISPLAY"
# Wine's server and desktop process outlive the program: the output goes through a file,
# never a pipe they could keep open.
set +e
"$here/../../scripts/wine-run.sh" "$prefix" "$@" >"$work/out.txt" 2>&1
status=$?
set -e
cat "$work/out.txt"
if [ "$status" -ne 0 ] && [ ! -s "$work/out.txt" ]; then
  echo "$* ended with exit $status and printed nothing (wine server log: see WINEDEBUG)"
fi
exit "$status"
