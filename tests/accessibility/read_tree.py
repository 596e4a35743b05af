#!/usr/bin/python3
"""Reads the accessibility tree of one running client over AT-SPI, as a screen reader does.

    read_tree.py PID          answers requests on stdin, one line each:
        check LABEL JSON      walks the showing part of the tree and prints "fault LABEL: ..." for each fault,
                              then "done LABEL NODES". JSON: {"placeholders": [...], "secrets": [...],
                              "expect": [{"role": ..., "name": ..., "state": ...}, ...]}
        quit
    read_tree.py PID --load   walks the whole tree again and again, as a busy screen reader would, until stdin
                              closes.

Faults: a focusable object without a role or without a name, a name that is only a field's placeholder, a name
with a lost mnemonic (two spaces where "&" was), a secret (a typed PIN) anywhere in a name, description or text,
and an expected object (role, name, state) that is missing.
"""
import json
import select
import sys
import time

import pyatspi

LIST_ROLES = {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE}
MAX_LIST_ITEMS = 40


def find_app(pid, limit=15.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def texts_of(node):
    found = [node.name or "", node.description or ""]
    try:
        text = node.queryText()
        found.append(text.getText(0, text.characterCount))
    except NotImplementedError:
        pass
    except Exception:
        pass
    try:
        found.append(str(node.queryValue().currentValue))
    except Exception:
        pass
    return found


def walk(node, visit, depth=0):
    if node is None or depth > 60:
        return
    try:
        states = node.getState()
    except Exception:
        return
    if not (states.contains(pyatspi.STATE_SHOWING) or depth < 2):
        return
    visit(node, states)
    count = node.childCount
    if node.getRole() in LIST_ROLES:
        count = min(count, MAX_LIST_ITEMS)
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        walk(child, visit, depth + 1)


def describe(node):
    return "%s \"%s\"" % (node.getRoleName(), node.name or "")


def check(app, request):
    placeholders = set(p for p in request.get("placeholders", []) if p)
    secrets = [s for s in request.get("secrets", []) if s]
    expected = request.get("expect", [])
    faults = []
    seen = []
    nodes = [0]

    def visit(node, states):
        nodes[0] += 1
        role = node.getRole()
        name = (node.name or "").strip()
        focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        seen.append((node.getRoleName(), name, states))
        for text in texts_of(node):
            for secret in secrets:
                if secret in text:
                    faults.append("%s exposes the typed PIN" % describe(node))
        if not focusable:
            return
        where = node.getRoleName()
        if role in (pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN):
            faults.append("a focusable object without a role (named \"%s\")" % name)
        if not name:
            hint = (node.description or "").strip()
            faults.append("a focusable %s without a name%s" % (where, " (description \"%s\")" % hint if hint else ""))
        elif name in placeholders:
            faults.append("%s is named only by its placeholder" % describe(node))
        elif "  " in name:
            faults.append("%s reads oddly (a lost mnemonic?)" % describe(node))

    walk(app, visit)
    for want in expected:
        def matches(entry):
            role_name, name, states = entry
            if "role" in want and role_name != want["role"]:
                return False
            if "name" in want and name != want["name"]:
                return False
            if "state" in want and not states.contains(getattr(pyatspi, "STATE_" + want["state"].upper())):
                return False
            return True
        if not any(matches(entry) for entry in seen):
            faults.append("no %s" % json.dumps(want, sort_keys=True))
    return faults, nodes[0]


def main():
    pid = int(sys.argv[1])
    load = "--load" in sys.argv[2:]
    app = find_app(pid)
    if app is None:
        print("fault: the client never appeared on the accessibility bus", flush=True)
        return 1
    print("ready", flush=True)
    if load:
        while True:
            readable, _, _ = select.select([sys.stdin], [], [], 0)
            if readable and not sys.stdin.readline():
                return 0
            try:
                walk(app, lambda node, states: texts_of(node))
            except Exception:
                # Objects go away while they are read; a screen reader carries on too.
                pass
    for line in sys.stdin:
        parts = line.rstrip("\n").split(" ", 2)
        if parts[0] == "quit":
            return 0
        if parts[0] != "check" or len(parts) < 2:
            continue
        label = parts[1]
        request = json.loads(parts[2]) if len(parts) > 2 else {}
        faults, count = check(app, request)
        for fault in dict.fromkeys(faults):
            print("fault %s: %s" % (label, fault), flush=True)
        print("done %s %d" % (label, count), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
