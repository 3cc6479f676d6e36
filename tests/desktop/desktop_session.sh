# Sourced by the tests that start the real desktop program: a sandbox for the program (its
# drive C, its registry and the user's folders) and an X server of its own with openbox.
# Sets box (the sandbox folder, removed on exit), pids (killed on exit) and DISPLAY; exits 77
# (skipped) when the X server cannot start.
box=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$box"
}
trap cleanup EXIT

mkdir -p "$box/prog" "$box/c/data" "$box/home" "$box/registry" "$box/run"
chmod 700 "$box/run"
cp "$program" "$box/prog/tidro"
export HOME="$box/home" XDG_DATA_HOME="$box/home/.local/share" XDG_CONFIG_HOME="$box/home/.config"
export XDG_STATE_HOME="$box/home/.local/state"
export XDG_RUNTIME_DIR="$box/run" TIDRO_REGISTRY="$box/registry" TIDRO_DRIVES="C=$box/c"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

exec 3>"$box/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$box/display" ] && break; sleep 0.1; done
if [ ! -s "$box/display" ]; then
  echo "SKIPPED: Xvfb did not start"
  exit 77
fi
export DISPLAY=":$(head -n1 "$box/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
# A window mapped while openbox is still starting can be left unmapped for good (it took
# the map request and dropped it): start the program only once openbox names itself on the
# root window.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "FAILED: openbox did not start"
  exit 1
fi

# The visible window whose title matches Pattern, its id on stdout; empty when none appears.
# A loaded machine (the sanitizer builds, tests in parallel) may take long to show one.
window() {
  timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | tail -n1
}
