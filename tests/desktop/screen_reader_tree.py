"""Reads the accessible tree of the running tidro over AT-SPI, as a screen reader does, and
checks what a screen-reader user depends on: the main window is a frame named Tidro; the
list of types is named by its label; its rows say whether they are checked (the first row
was cleared, the second is checked).
Exit 0 when all holds, 1 on a failure, 77 when the registry cannot be reached."""
import sys
import time

import pyatspi


def find_app():
    for _ in range(100):
        try:
            desktop = pyatspi.Registry.getDesktop(0)
        except Exception as error:  # the registry itself is unreachable
            print("SKIPPED: the accessibility registry cannot be reached:", error)
            sys.exit(77)
        for app in desktop:
            if app is not None and app.name == "tidro":
                return app
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


failures = []


def expect(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


app = find_app()
if app is None:
    print("FAILED: tidro did not appear on the accessibility bus")
    sys.exit(1)

frames = [c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME]
expect(any(f.name == "Tidro" for f in frames), "the main window is a frame named Tidro")

lists = [n for n, _ in walk(app) if n.getRole() == pyatspi.ROLE_LIST and n.name]
names = [n.name for n in lists]
expect("Junk file types:" in names, "the list is named 'Junk file types:' (lists: %s)" % names)
if "Junk file types:" in names:
    view = lists[names.index("Junk file types:")]
    rows = [r for r in view if r is not None and r.getRole() == pyatspi.ROLE_LIST_ITEM]
    expect(len(rows) >= 2, "the list has rows (%d)" % len(rows))
    # Qt 6.4's bridge does not pass on that an item is checkable (the offscreen tests check
    # it on Qt's side); a row that does say so is shown.
    for row in rows:
        if row.getState().contains(pyatspi.STATE_CHECKABLE):
            print("note: row '%s' says it is checkable" % row.name)
    if len(rows) >= 2:
        expect(not rows[0].getState().contains(pyatspi.STATE_CHECKED),
               "the cleared first row '%s' says it is not checked" % rows[0].name)
        expect(rows[1].getState().contains(pyatspi.STATE_CHECKED),
               "the second row '%s' says it is checked" % rows[1].name)

sys.exit(1 if failures else 0)
