# SPDX-License-Identifier: MIT
# Drives the window over the accessibility bus, as a screen reader meets it: the command menu
# from the keyboard, a delivery started by the menu item's action, the announcement of its end,
# the time an answer takes meanwhile, the roles, names and actions of all four windows, and a
# long catalogue rebuild's answers and end.
# Run by accessibility_bus.sh in a directory of sample images. Usage: accessibility_bus.py SKARVELLO
import statistics
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

# A median call above this is a window that keeps a screen reader waiting.
MAX_MEDIAN_MS = 20
# Each register access of the simulated unit takes this long: the first sample image takes
# the helper a few seconds.
PACE_NS = "200"

failures = []
heard = []  # (event type, role, name, detail1, any_data)


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def listen(event):
    try:
        source = event.source
        heard.append((event.type, source.getRoleName(), source.name, event.detail1, event.any_data))
    except Exception:  # an object gone by the time it is asked about
        pass


def pump(seconds=0.0, until=None):
    """Delivers the events that came, for the time given or until until() holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if until and until():
            return True
        if time.monotonic() >= end:
            return bool(until and until())
        time.sleep(0.01)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def told_at_once():
    """What the program told at once: announcements, or notifications that showed."""
    said = []
    for kind, role, name, detail1, data in heard:
        if kind == "object:announcement":
            said.append(str(data))
        elif kind == "object:state-changed:showing" and role == "notification" and detail1:
            said.append(name)
    return said


for kind in ("focus:", "object:state-changed:showing", "object:announcement"):
    pyatspi.Registry.registerEventListener(listen, kind)

program = subprocess.Popen([sys.argv[1], "--simulate", "--pace=" + PACE_NS])
try:
    desktop = pyatspi.Registry.getDesktop(0)

    def find_app():
        return next((a for a in desktop if a is not None and a.name == "skarvello"), None)

    if not pump(20, lambda: find_app() is not None and any(s.startswith("Catalogue done.") for s in told_at_once())):
        fail("the program did not come up on the bus with its first catalogue told")
        sys.exit(1)
    app = find_app()
    windows = {w.getRoleName(): w for w in app}
    main = next((w for w in app if w.getRoleName() == "frame"), None)
    menu = windows.get("popup menu")
    dialogs = sorted(w.name for w in app if w.getRoleName() == "dialog")
    if main is None or menu is None or dialogs != ["About Skarvello", "Skarvello Preferences"]:
        fail("the four windows are not a frame, a popup menu and two dialogs: %s"
             % [(w.getRoleName(), w.name) for w in app])
        sys.exit(1)
    items = {c.name: c for c in menu}
    if [c.getRoleName() for c in menu if c.name in items] != ["menu item"] * 4:
        fail("the menu's children are not four menu items: %s" % [(c.getRoleName(), c.name) for c in menu])
    status = next(n for n in walk(main) if n.getRoleName() == "status bar")

    # Alt+D, then Down: the highlight reaches "Preferences", and a screen reader hears it.
    heard.clear()
    key("alt+d")
    pump(0.5)
    key("Down")
    if not pump(5, lambda: any(h[0] == "focus:" and h[1:3] == ("menu item", "Preferences") for h in heard)):
        fail("no focus event on the menu item \"Preferences\" after Alt+D, Down: %s" % heard)
    # The pointer moves the highlight as the keys do, and is heard the same.
    heard.clear()
    box = items["About Program"].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2)], check=True)
    if not pump(5, lambda: any(h[0] == "focus:" and h[1:3] == ("menu item", "About Program") for h in heard)):
        fail("no focus event on the menu item \"About Program\" under the pointer: %s" % heard)

    # The menu item's action delivers the selected image; meanwhile the answers come at once.
    heard.clear()
    items["Deliver Image"].queryAction().doAction(actions(items["Deliver Image"]).index("Press"))
    activity, percent = status[0], status[2]
    during = []
    end = time.monotonic() + 60
    while not told_at_once() and time.monotonic() < end:
        started = time.perf_counter()
        activity.clear_cache()
        text = activity.name
        during_call = time.perf_counter() - started
        started = time.perf_counter()
        percent.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        during_extents = time.perf_counter() - started
        if text.startswith("Sending"):
            during += [during_call, during_extents]
        pump(0.02)
    said = told_at_once()
    if not said:
        fail("the end of the delivery was not told")
    else:
        for part in (activity, percent):
            part.clear_cache()
        expected = "Delivery done. %s %s" % (activity.name, percent.name)
        if said != [expected]:
            fail("the end of the delivery was told as %s, not [%r]" % (said, expected))
    if len(during) < 20:
        fail("only %d calls were answered during the delivery, too few to time it" % len(during))
    else:
        median = statistics.median(during) * 1000
        print("accessibility calls during a paced delivery: %d, median %.2f ms, slowest %.2f ms"
              % (len(during), median, max(during) * 1000))
        if median >= MAX_MEDIAN_MS:
            fail("the median call during the delivery took %.1f ms" % median)

    # Every control of the four windows has a role and a name; what only holds others (a
    # filler, a layered pane) needs none, nor the status bar's empty panel under the progress
    # bar.
    for window in app:
        for node in walk(window):
            role, name = node.getRoleName(), node.name
            where = "%s in %r" % (role, window.name)
            if not role or role == "unknown":
                fail("an object without a role in %r: %r" % (window.name, name))
            acts = actions(node)
            focusable = node.getState().contains(pyatspi.STATE_FOCUSABLE)
            container = role in ("filler", "layered pane", "panel") and not focusable and not acts
            under_progress = role == "label" and node.description == "progress"
            if not name.strip() and not container and not under_progress:
                fail("%s has no name" % where)

    # The ways out and the links answer with actions.
    about = next(w for w in app if w.name == "About Skarvello")
    by_name = {n.name: n for n in walk(about)}
    close = by_name.get("Close About")
    # By the role itself: Debian 13's AT-SPI names it "button", Debian 12's "push button".
    if close is None or close.getRole() != pyatspi.ROLE_PUSH_BUTTON or "Press" not in actions(close):
        fail("\"Close About\" is no button with a press action")
    links = [n for n in walk(about) if n.getRoleName() == "link"]
    if len(links) != 2 or any("activate" not in actions(n) for n in links):
        fail("the about window's links are not two links with an activate action: %s"
             % [(n.name, actions(n)) for n in links])

    # A filter chosen from the keyboard rebuilds the catalogue, which moves the grid's row: a
    # screen reader stays on the filter selector, told of no grid cell meanwhile.
    table = next(n for n in walk(main) if n.getRoleName() == "table")
    table.queryAction().doAction(actions(table).index("SetFocus"))
    pump(0.5)
    heard.clear()
    key("Tab", "Tab")
    if not pump(5, lambda: any(h[0] == "focus:" and h[1:3] == ("combo box", "Filter") for h in heard)):
        fail("Tab, Tab from the grid did not reach the filter selector: %s" % heard)
    for step in ("Down", "Up"):
        heard.clear()
        key(step)
        if not pump(20, lambda: any(s.startswith("Catalogue done.") for s in told_at_once())):
            fail("no end told of the rebuild after %s in the filter selector" % step)
        cells = [h[2] for h in heard if h[0] == "focus:" and h[1] == "table cell"]
        if cells:
            fail("%s in the filter selector told a focus on the grid's cells %s" % (step, cells))
    # In the grid itself, the row the keys reach is heard.
    table.queryAction().doAction(actions(table).index("SetFocus"))
    pump(0.5)
    heard.clear()
    key("Down")
    if not pump(5, lambda: any(h[0] == "focus:" and h[1] == "table cell" for h in heard)):
        fail("Down in the grid told no focus on a cell: %s" % heard)

    # A rebuild of a large listing (F5 reads the directory again): the answers come at once
    # meanwhile too, and its end is told.
    for number in range(60000):
        with open("listed%05d.v64" % number, "wb") as image:
            image.write(b"\x80")
    heard.clear()
    key("F5")
    activity, count = status[0], status[4]
    during = []
    end = time.monotonic() + 60
    while not told_at_once() and time.monotonic() < end:
        started = time.perf_counter()
        activity.clear_cache()
        text = activity.name
        if text.startswith("Reading"):
            during.append(time.perf_counter() - started)
        pump(0.005)
    said = told_at_once()
    for part in (activity, count):
        part.clear_cache()
    expected = "Catalogue done. %s %s" % (activity.name, count.name)
    if said != [expected]:
        fail("the end of the rebuild was told as %s, not [%r]" % (said, expected))
    if len(during) < 20:
        fail("only %d calls were answered during the rebuild, too few to time it" % len(during))
    else:
        median = statistics.median(during) * 1000
        print("accessibility calls during a rebuild of 60005 files: %d, median %.2f ms, slowest %.2f ms"
              % (len(during), median, max(during) * 1000))
        if median >= MAX_MEDIAN_MS:
            fail("the median call during the rebuild took %.1f ms" % median)
finally:
    program.terminate()
    program.wait(10)

if failures:
    sys.exit(1)
print("the window answers a screen reader")
