#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]: runs a Windows program of the cross build under
# Wine, in the throw-away prefix PREFIX (made on first use). The prefix can reach no folder
# of this machine but its own C: drive: the Z: drive that Wine maps to / is removed before
# anything runs, and Wine's links from the user's folders to HOME point into the prefix's own
# home (HOME is set there), as does the Recycle Bin (HOME/.local/share/Trash).
# A wine server that stays 120 s after its last program spares each test its start-up.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
       HOME="$prefix/home" XDG_DATA_HOME="$prefix/home/.local/share" \
       XDG_CONFIG_HOME="$prefix/home/.config" XDG_CACHE_HOME="$prefix/home/.cache"
unset WAYLAND_DISPLAY
# Only the window tests, which start an X server of their own, name a display
# (TIDRO_WINE_DISPLAY); every other program runs without one.
if [ -n "${TIDRO_WINE_DISPLAY:-}" ]; then
  export DISPLAY="$TIDRO_WINE_DISPLAY"
else
  unset DISPLAY
fi
mkdir -p "$HOME"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.tidro-ready" ]; then
    wineboot -i >"$prefix/wineboot.log" 2>&1 9>&-
    wineserver -w 9>&-
    touch "$WINEPREFIX/.tidro-ready"
  fi
  # Wine puts Z: back when it updates a prefix; it must never be there when a program runs.
  rm -f "$WINEPREFIX/dosdevices/z:"
  # (The server must not inherit the lock: it would hold it for its whole life.)
  wineserver -p120 9>&- 2>/dev/null || true  # one already runs
) 9>"$prefix/.lock"
# Wine maps a page of its own at a fixed address as each program starts. With the address
# space laid out at random, something else sat there now and then (one start in about 4,000
# here: "failed to map the shared user data: c0000018", exit 1 before the program ran at
# all); with the layout fixed, none of 12,000 starts failed. So Wine's processes run without
# address space randomization where the system lets a process ask for that.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
fi
exec "${fixed_layout[@]}" wine "$@"
