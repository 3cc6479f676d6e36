"""Reads the accessible tree of the running tidro over AT-SPI, as a screen reader does, and
checks what a screen-reader user depends on: the main window is a frame named Tidro; the
status bars are named; the list of types is named by its label; the folder list's cells are
named, also one that shows only a picture; its rows and the folders of the picker are check boxes
that say whether they are checked, on or off, and a change of the mark by Space sends the
state-changed event; the focus follows the keys; F2 and typing replace a row's name. Keys go to the program with xdotool.
Exit 0 when all holds, 1 on a failure, 77 when the registry cannot be reached."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def pump(seconds):
    """Lets events come in for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(find, seconds=20):
    """The first true answer of find(), asked until it gives one (None if it never does)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        pump(0.1)
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def find_app():
    try:
        desktop = pyatspi.Registry.getDesktop(0)
    except Exception as error:  # the registry itself is unreachable
        print("SKIPPED: the accessibility registry cannot be reached:", error)
        sys.exit(77)
    return next((a for a in desktop if a is not None and a.name == "tidro"), None)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def named(app, role, name):
    return next((n for n in walk(app) if n.getRole() == role and n.name == name), None)


def states(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def show(what, node):
    """What a screen reader learns of a node: its role, name, description and states."""
    print("%s: %s '%s' (%s) %s" % (what, node.getRoleName(), node.name, node.description,
                                   " ".join(states(node))))


def has(node, state):
    return node.getState().contains(state)


failures = []


def expect(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


def expect_mark(node, checked, what):
    """A check box (which a screen reader reads as checkable) in the given state."""
    show(what, node)
    expect(node.getRole() == pyatspi.ROLE_CHECK_BOX,
           "%s '%s' is a check box (%s)" % (what, node.name, node.getRoleName()))
    expect(has(node, pyatspi.STATE_CHECKED) == checked,
           "%s '%s' says it is %s" % (what, node.name, "checked" if checked else "not checked"))


# The events of check marks: (name of the item, 1 checked / 0 not); of focus: the names.
marks = []
focused = []


def on_state(event):
    if event.type == "object:state-changed:checked":
        marks.append((event.source.name, event.detail1))
    elif event.type == "object:state-changed:focused" and event.detail1:
        focused.append(event.source.name)


def toggled(name, checked):
    """Waits for the event that says the mark of name became checked (or not)."""
    return wait_for(lambda: (name, int(checked)) in marks, 10)


app = wait_for(find_app)
if app is None:
    print("FAILED: tidro did not appear on the accessibility bus")
    sys.exit(1)
pyatspi.Registry.registerEventListener(on_state, "object:state-changed")

frames = [c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME]
expect(any(f.name == "Tidro" for f in frames), "the main window is a frame named Tidro")

expect(named(app, pyatspi.ROLE_STATUS_BAR, "Status bar") is not None,
       "the main window has a status bar named 'Status bar'")

view = named(app, pyatspi.ROLE_LIST, "Junk file types:")
expect(view is not None, "a list is named 'Junk file types:'")
if view is not None:
    rows = [r for r in view if r is not None]
    expect(len(rows) >= 2, "the list has rows (%d)" % len(rows))
if view is not None and len(rows) >= 2:
    first, second = rows[0].name, rows[1].name
    # The program sends events once it has heard that someone listens: the focus goes down
    # and up until a change of it comes, then rests on the first row.
    for _ in range(30):
        keys("Down")
        heard = wait_for(lambda: second in focused, 2)
        keys("Up")
        if heard:
            break
    expect(wait_for(lambda: first in focused, 10), "a focus change to '%s' is sent" % first)
    expect(first != "" and second != "", "the rows are named by their types")
    expect_mark(rows[0], True, "row 1")
    expect(has(rows[0], pyatspi.STATE_FOCUSED) and has(rows[0], pyatspi.STATE_SELECTED),
           "row 1 has the focus and is selected")
    # Space clears the check mark of the first row.
    keys("space")
    expect(toggled(first, False), "Space sends that '%s' is no longer checked" % first)
    expect_mark(rows[0], False, "row 1 after Space")
    expect_mark(rows[1], True, "row 2")
    keys("Down")
    expect(wait_for(lambda: has(rows[1], pyatspi.STATE_FOCUSED), 10) and
           has(rows[1], pyatspi.STATE_SELECTED) and not has(rows[0], pyatspi.STATE_FOCUSED),
           "Down moves the focus and the selection to row 2")
    expect(rows[1].getIndexInParent() == 1, "row 2 knows its place in the list")
    # F2 and typing at once replace the name of row 2; Space goes into the name, so no
    # row's check mark changes.
    keys("F2")
    subprocess.run(["xdotool", "type", "--delay", "0", "new one"], check=True)
    keys("Return")
    expect(wait_for(lambda: rows[1].name == "new one", 10),
           "F2 and typing replace the name of row 2 (now '%s')" % rows[1].name)
    expect(not has(rows[0], pyatspi.STATE_CHECKED) and has(rows[1], pyatspi.STATE_CHECKED),
           "typing a space into the name changes no check mark")
    # The bridge of Qt 6.4 passes no "checkable" state (a check box role says it).
    print("note: STATE_CHECKABLE on the rows: %s" % has(rows[0], pyatspi.STATE_CHECKABLE))

# The picker, by the keys a user presses: a new type, its name, Next, Change.
keys("Insert")
name_field = wait_for(lambda: next((n for n in walk(app) if n.getRole() == pyatspi.ROLE_TEXT and
                                    has(n, pyatspi.STATE_FOCUSED)), None))
expect(name_field is not None, "the wizard opens with the focus in its name field")
subprocess.run(["xdotool", "type", "Keyed"], check=True)
keys("Return")
# Alt+G belongs to the folders page: it waits until Next has shown it.
page = wait_for(lambda: next((n for n in walk(app) if n.getRole() == pyatspi.ROLE_TREE and
                              n.name == "Folders to search" and
                              has(n, pyatspi.STATE_SHOWING)), None))
expect(page is not None, "Return (Next) shows the folders page")
if page is not None:
    # The all-drives row shows its selection by a picture: its cell is named all the same.
    cells = [c.name for c in walk(page) if c is not None and c.getRole() != pyatspi.ROLE_TREE]
    print("cells of the folder list: %s" % cells)
    expect("Folder and subfolders" in cells,
           "the selection cell of the all-drives row is named 'Folder and subfolders'")
wizard_bars = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_STATUS_BAR and
               n.name == "Status bar" and has(n, pyatspi.STATE_SHOWING)]
expect(len(wizard_bars) >= 2, "the wizard's status bar is named 'Status bar' too")
keys("alt+g")
tree = wait_for(lambda: named(app, pyatspi.ROLE_TREE, "Folders"))
expect(tree is not None, "the picker shows a tree named Folders")
if tree is not None:
    keys("Down")  # to drive C, below the computer
    drive = wait_for(lambda: next((n for n in tree if n is not None and
                                   has(n, pyatspi.STATE_FOCUSED) and
                                   n.getRole() == pyatspi.ROLE_CHECK_BOX), None), 10)
    expect(drive is not None, "Down moves the focus to a drive, a check box")
    if drive is not None:
        expect_mark(drive, True, "drive")
        expect(drive.description != "", "the drive's mark is said in words")
        keys("space")
        expect(toggled(drive.name, False), "Space sends that '%s' is no longer checked"
               % drive.name)
        expect_mark(drive, False, "drive after Space")
        keys("space")
        expect(toggled(drive.name, True), "Space again sends that '%s' is checked" % drive.name)
        expect_mark(drive, True, "drive after Space again")

sys.exit(1 if failures else 0)
