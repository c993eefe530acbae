"""A case's checks: each has a name that says what it shows and, when it
fails, what was seen instead. A passing check prints "ok - NAME" (shown
with the case's output), a failing one fails the case with
"NAME (WHAT WAS SEEN)"."""

import program


def check(ok, name, seen=""):
    """Fails the case unless OK. SEEN, or a function that says it (called
    only on failure), tells what was seen."""
    if ok:
        print(f"ok - {name}", flush=True)
        return
    seen = seen() if callable(seen) else seen
    print(f"FAIL - {name} ({seen})", flush=True)
    raise AssertionError(f"{name} ({seen})" if seen != "" else name)


def check_unmanaged(rig):
    """Has Wine draw the program's frames itself (program.unmanaged), before
    the program starts; fails the case when it cannot."""
    check(program.unmanaged(rig), "Wine draws the program's frames itself (Managed=N)",
          "reg add failed")
