#!/usr/bin/env bash
# Starts the real desktop program under Xvfb with openbox and the accessibility bus, and reads
# its accessible tree over AT-SPI as a screen reader does while keys go to the program
# (screen_reader_tree.py).
# Usage: screen_reader_test.sh PATH-TO-tidro. Exit 77 (skipped) when a tool is missing or the
# accessibility bus cannot start.
set -uo pipefail
program=${1:?path of the tidro program}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb openbox xprop xdotool dbus-run-session "$launcher"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup-deps.sh installs it)"
    exit 77
  fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIPPED: python3-pyatspi is not installed (scripts/setup-deps.sh installs it)"
  exit 77
fi

if [ -z "${TIDRO_IN_SESSION:-}" ]; then
  # Everything below runs on a session bus of its own.
  TIDRO_IN_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

. "$here/desktop_session.sh"

"$launcher" --launch-immediately >"$box/bus.out" 2>&1 &
pids+=($!)
bus=""
for _ in $(seq 50); do
  bus=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p')
  [ -n "$bus" ] && break
  sleep 0.1
done
if [ -z "$bus" ]; then
  echo "SKIPPED: the accessibility bus did not start"; cat "$box/bus.out"
  exit 77
fi

# Qt talks to the bus when a screen reader is said to run.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$box/prog/tidro" >"$box/tidro.out" 2>&1 &
pids+=($!)
main=$(window '^Tidro$')
if [ -z "$main" ]; then
  echo "FAILED: the main window did not appear"; cat "$box/tidro.out"; exit 1
fi
xdotool windowactivate --sync "$main" >/dev/null 2>&1
sleep 0.5
/usr/bin/python3 "$here/screen_reader_tree.py"
