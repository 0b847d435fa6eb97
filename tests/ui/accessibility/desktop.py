"""A private headless desktop for one black-box test of the client.

`Desktop` starts, in this order, an X server, a session bus, the
accessibility bus, an unlocked keyring, the local service with demo data and
the client itself, each as a child of the test (see
tests/support/privatedesktop.py), and stops every one of them (and whatever
they started) when the test ends, however it ends. The functions below it
find the client's controls the way a screen reader does: by accessible name,
role and state over AT-SPI.
"""

import ctypes
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from privatedesktop import PrivateDesktop, TestFailure, wait_until  # noqa: E402,F401

PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


class Deadline(Exception):
    """The whole test ran out of its time."""


class Desktop(PrivateDesktop):
    """Owns every process of one test run, within `time_budget` seconds. Use
    as a context manager."""

    def __init__(self, time_budget):
        super().__init__("tovana-a11y-", keep_logs=bool(os.environ.get("TOVANA_A11Y_KEEP_LOGS")))
        self.time_budget = time_budget
        self.client = None

    # --- lifetime ---------------------------------------------------------

    def __enter__(self):
        # Orphans of the children (the bus launcher's bus, activated services)
        # become ours, so the clean-up below finds them too.
        _libc.prctl(PR_SET_CHILD_SUBREAPER, 1)
        signal.signal(signal.SIGALRM, self._out_of_time)
        signal.signal(signal.SIGTERM, self._terminated)
        signal.alarm(self.time_budget)
        return self

    def __exit__(self, *exc):
        signal.alarm(0)
        return super().__exit__(*exc)

    def _out_of_time(self, *_):
        raise Deadline(f"the test did not finish within {self.time_budget} s")

    def _terminated(self, *_):
        raise Deadline("the test was told to stop")

    def stop(self):
        super().stop()
        # Whatever is left was started by a child and handed to us when its parent went.
        for _ in range(20):
            orphans = self._own_children()
            if not orphans:
                break
            for pid in orphans:
                try:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                except (ProcessLookupError, ChildProcessError):
                    pass

    @staticmethod
    def _own_children():
        me = os.getpid()
        children = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    # The command may hold spaces and parentheses; the fields after it do not.
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == me:
                children.append(int(entry))
        return children

    # --- the desktop ------------------------------------------------------

    def start_accessibility_bus(self):
        self.start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until(lambda: self.bus_has("org.a11y.Bus"), 10, "the accessibility bus")

    # --- the client -------------------------------------------------------

    def _client_env(self):
        return {
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QUICK_BACKEND": "software",
            "TOVANA_API_BASE_URL": self.service_base_url,
        }

    def start_client(self, executable, *arguments, log="client"):
        """Starts the client with `arguments`; a later start of the same test
        names another `log`, or it would overwrite the first one's."""
        self.client = executable
        return self.start(log, [executable, *arguments], extra_env=self._client_env())

    def open_link(self, link):
        """Opens `link` as the system does: a second start of the client, which
        hands it to the running one and exits."""
        handed = self.run([self.client, link], 15, extra_env=self._client_env(), capture_output=True, text=True)
        if handed.returncode != 0:
            raise TestFailure(f"the running client did not take the link: {handed.stderr}")

    def type_text(self, text):
        """Types into whatever has the keyboard focus, as a person would."""
        self.run(["xdotool", "type", "--delay", "20", text], 15, check=True)

    def press_keys(self, *keys):
        self.run(["xdotool", "key", *keys], 5, check=True)


def connect_accessibility(desktop):
    """Imports pyatspi for `desktop`'s buses; AT-SPI reads the addresses once."""
    os.environ.update({key: desktop.env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
    # An accessibility bus of the surrounding session would win over the private one.
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        import pyatspi
    except (ImportError, ValueError):
        raise TestFailure("AT-SPI for Python is missing: run with /usr/bin/python3 and install python3-pyatspi")
    # A hung call must not eat the test's time budget.
    Atspi.set_timeout(3000, 10000)
    return pyatspi


def application(pyatspi, name, timeout):
    """The application `name` on the accessibility bus, read without a cache so
    every question sees the client as it is now."""
    from gi.repository import Atspi

    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        return None

    app = wait_until(found, timeout, f"the application {name!r} on the accessibility bus")
    Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
    return app


def walk(root):
    """Every node under `root`, parents first. Nodes that vanish while walked are skipped."""
    pending = [root]
    while pending:
        node = pending.pop()
        yield node
        try:
            count = node.childCount
            children = [node.getChildAtIndex(i) for i in range(count)]
        except Exception:
            continue
        pending.extend(reversed([child for child in children if child is not None]))


def is_showing(pyatspi, node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def showing_nodes(pyatspi, root):
    return [node for node in walk(root) if is_showing(pyatspi, node)]


def describe(node):
    try:
        return f"{node.getRoleName()} {node.name!r}"
    except Exception:
        return "(gone)"


def find(pyatspi, root, name, roles=None, timeout=10):
    """The one showing node named `name` (and of one of `roles`), waiting for it to appear."""
    def matches():
        hits = [node for node in showing_nodes(pyatspi, root)
                if node.name == name and (roles is None or node.getRoleName() in roles)]
        return hits[0] if len(hits) == 1 else None

    what = f"one showing node named {name!r}" + (f" with a role in {sorted(roles)}" if roles else "")
    return wait_until(matches, timeout, what)


def action_named(node, wanted):
    """Runs the action `wanted` ("Press", "SetFocus", ...) of `node`."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for index, name in enumerate(names):
        if name.lower() == wanted.lower():
            return actions.doAction(index)
    raise TestFailure(f"{describe(node)} has no {wanted!r} action, only {names}")


def has_state(pyatspi, node, state):
    return node.getState().contains(state)
