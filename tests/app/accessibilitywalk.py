#!/usr/bin/python3
"""Walks one window of a process through AT-SPI, as a screen reader sees it, and prints one line per fault.

    accessibilitywalk.py PID WINDOW [--role ROLE] [--check frame,named,selection,focusable,placed] [--expect ROLE:NAME]...
                         [--focused ROLE:NAME]

WINDOW is the start of the window's accessible name. Checks:
  frame      the window is a frame or a dialog, not an anonymous filler
  named      every control a user can operate has a name
  selection  every tab list and list with items marks the chosen one selected, and no group checks two radio
             buttons (a radio group may leave all unchecked until the user chooses)
  focusable  every control a user can operate can take the keyboard focus
  placed     nothing shown sits at the screen's corner outside the window (where the toolkit puts what it does not
             really show, such as a closed list)
--expect ROLE:NAME  a control of that role (as AT-SPI spells it) and name must be in the window; a NAME ending
                    in "*" matches names that start with it; ROLE "any" matches any role.
--focused ROLE:NAME  the one element of the window that has the keyboard focus is that control (spelled as for
                     --expect): what a screen reader reads as focused.
Exit status 0 when nothing is wrong, 1 with the faults on standard output, 2 when the window is not there.
"""
import argparse
import sys

import pyatspi

OPERABLE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LINK,
}
# Items a keyboard user reaches through their container (a tab list, a menu, a list), not one by one.
REACHED_THROUGH_PARENT = {
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
    pyatspi.ROLE_MENU, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_RADIO_BUTTON,
}
CHOOSERS = {pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX}
CHOSEN = (pyatspi.STATE_SELECTED, pyatspi.STATE_CHECKED)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def labelled(node):
    """The node's name, else the names of what labels it."""
    if node.name:
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names = [relation.getTarget(i).name for i in range(relation.getNTargets())]
            if any(names):
                return " ".join(names)
    return ""


def path_of(node, window):
    parts = []
    while node is not None and node != window:
        parts.append(f"{node.getRoleName()} '{node.name}'")
        node = node.parent
    return " < ".join(parts)


def find_window(pid, title, role):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for window in children(app):
            if window.name.startswith(title) and showing(window) and role in ("", window.getRoleName()):
                return window
    return None


def matches(node, name, role_name, wanted):
    return (role_name == "any" or node.getRoleName() == role_name) and (
        name == wanted or (wanted.endswith("*") and name.startswith(wanted[:-1])))


def extents(node):
    try:
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return None


def inside(node, ancestor):
    parent = node.parent
    while parent is not None:
        if parent == ancestor:
            return True
        parent = parent.parent
    return False


def walk(window, checks, expected, focused=None):
    faults = []
    frame = extents(window)
    found = set()
    holding_focus = []
    stack = [window]
    while stack:
        node = stack.pop()
        if node != window and not showing(node):
            continue
        role = node.getRole()
        name = labelled(node)
        for role_name, wanted in expected:
            if matches(node, name, role_name, wanted):
                found.add((role_name, wanted))
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            holding_focus.append(node)
        if "placed" in checks and node != window and frame is not None and (frame.x > 0 or frame.y > 0):
            box = extents(node)
            if box is not None and box.x == 0 and box.y == 0:
                faults.append(f"shown at the screen's corner: {path_of(node, window)}")
        if role in OPERABLE:
            if "named" in checks and not name.strip():
                faults.append(f"unnamed {node.getRoleName()}: {path_of(node, window)}")
            if ("focusable" in checks and role not in REACHED_THROUGH_PARENT
                    and node.getState().contains(pyatspi.STATE_ENABLED)
                    and not node.getState().contains(pyatspi.STATE_FOCUSABLE)):
                faults.append(f"not focusable: {path_of(node, window)}")
        items = [c for c in children(node) if showing(c)]
        if "selection" in checks and items:
            chosen = [c for c in items if any(c.getState().contains(s) for s in CHOSEN)]
            if (role in CHOOSERS or any(c.getRole() == pyatspi.ROLE_LIST_ITEM for c in items)) and not chosen:
                faults.append(f"nothing marked chosen: {path_of(node, window)}")
            radios = [c for c in chosen if c.getRole() == pyatspi.ROLE_RADIO_BUTTON]
            if len(radios) > 1:
                faults.append(f"{len(radios)} radio buttons checked: {path_of(node, window)}")
        stack.extend(reversed(items))
    if "frame" in checks and window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
        faults.append(f"window is a {window.getRoleName()}: {window.name}")
    for role_name, wanted in expected:
        if (role_name, wanted) not in found:
            faults.append(f"missing {role_name} '{wanted}'")
    if focused is not None:
        # A part of the focused control that passes the focus on to it (a text field's viewport) is that control.
        holding_focus = [n for n in holding_focus if not any(inside(n, other) for other in holding_focus)]
        shown = "; ".join(path_of(n, window) for n in holding_focus) or "nothing"
        if len(holding_focus) != 1 or not matches(holding_focus[0], labelled(holding_focus[0]), *focused):
            faults.append(f"focused: {shown}, not {focused[0]} '{focused[1]}'")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("window")
    parser.add_argument("--role", default="", help="the window's role, when its name does not tell it apart")
    parser.add_argument("--check", default="frame,named,selection,focusable,placed")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--focused", default=None)
    args = parser.parse_args()
    expected = [tuple(e.split(":", 1)) for e in args.expect]
    window = find_window(args.pid, args.window, args.role)
    if window is None:
        print(f"no window '{args.window}'")
        return 2
    focused = tuple(args.focused.split(":", 1)) if args.focused else None
    faults = walk(window, set(args.check.split(",")), expected, focused)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
