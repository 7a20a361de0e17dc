#!/usr/bin/python3
# Prints the position of the vertical scroll bar of the application with process id PID, read
# over AT-SPI: the Value of its showing vertical scroll bar with the largest range (the text's),
# and the bar's height in pixels (the view's), or "none" while it shows none. A Wayland client sees no window positions, but the scroll bar's
# Value says how far the content moved all the same.
#
#   scroll_position.py PID
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def scroll_bars(node, depth=0):
    if node is None or depth > 30:
        return
    try:
        role = node.get_role()
        if role == Atspi.Role.SCROLL_BAR:
            states = node.get_state_set()
            # Qt names no orientation: its vertical bar is the tall one.
            frame = node.get_extents(Atspi.CoordType.WINDOW)
            vertical = states.contains(Atspi.StateType.VERTICAL) or (
                not states.contains(Atspi.StateType.HORIZONTAL) and frame.height > frame.width
            )
            if vertical and states.contains(Atspi.StateType.SHOWING):
                yield node
            return
        if role in (Atspi.Role.MENU_BAR, Atspi.Role.MENU, Atspi.Role.TOOL_BAR):
            return
        for i in range(node.get_child_count()):
            yield from scroll_bars(node.get_child_at_index(i), depth + 1)
    except Exception:
        return


def position(pid):
    desktop = Atspi.get_desktop(0)
    best = None
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for bar in scroll_bars(app):
            value = bar.get_value_iface()
            if value is None:
                continue
            span = value.get_maximum_value() - value.get_minimum_value()
            if best is None or span > best[0]:
                height = bar.get_extents(Atspi.CoordType.WINDOW).height
                best = (span, value.get_current_value(), height)
    return best


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    found = position(int(sys.argv[1]))
    print("none" if found is None else "%.3f %d" % (found[1], found[2]))


main()
