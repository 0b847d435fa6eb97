"""A private headless desktop for one black-box test of the client.

`Desktop` starts, in this order, an X server, a session bus, the
accessibility bus, an unlocked keyring, the local service with demo data and
the client itself, each as a child of the test, and stops every one of them
(and whatever they started) when the test ends, however it ends. The
functions below it find the client's controls the way a screen reader does:
by accessible name, role and state over AT-SPI.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


class TestFailure(Exception):
    """A check of the test failed; the message says which and what was seen."""


class Deadline(Exception):
    """The whole test ran out of its time."""


def _die_with_parent():
    # Runs in the child before exec: a test killed outright takes its children along.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_until(predicate, timeout, what):
    """Polls `predicate` until it returns something true, and returns that."""
    end = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > end:
            raise TestFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.1)


class Desktop:
    """Owns every process of one test run. Use as a context manager."""

    def __init__(self, time_budget):
        self.time_budget = time_budget
        self.work = tempfile.mkdtemp(prefix="tovana-a11y-")
        self.env = {}
        self.processes = []
        self.service_base_url = None
        self.demo = None
        # Set by the test when a check fails, so the logs can be kept.
        self.failed = False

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
        self._stop_everything()
        if (exc[0] is not None or self.failed) and os.environ.get("TOVANA_A11Y_KEEP_LOGS"):
            print(f"logs kept in {self.work}", file=sys.stderr)
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        return False

    def _out_of_time(self, *_):
        raise Deadline(f"the test did not finish within {self.time_budget} s")

    def _terminated(self, *_):
        raise Deadline("the test was told to stop")

    def _stop_everything(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        end = time.monotonic() + 3
        for process in reversed(self.processes):
            try:
                process.wait(timeout=max(0.1, end - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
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

    def _start(self, name, argv, **kwargs):
        log = open(os.path.join(self.work, f"{name}.log"), "wb")
        kwargs.setdefault("stdout", log)
        kwargs.setdefault("stderr", log)
        try:
            process = subprocess.Popen(argv, env=self._child_env(kwargs.pop("extra_env", {})),
                                       preexec_fn=_die_with_parent, **kwargs)
        except FileNotFoundError:
            raise TestFailure(f"{argv[0]} is not installed (scripts/deps.sh installs what the test needs)")
        finally:
            log.close()
        self.processes.append(process)
        return process

    def _run(self, argv, timeout, **kwargs):
        """Runs a short command to its end, in the desktop's environment."""
        try:
            return subprocess.run(argv, env=self._child_env({}), timeout=timeout, **kwargs)
        except FileNotFoundError:
            raise TestFailure(f"{argv[0]} is not installed (scripts/deps.sh installs what the test needs)")

    def _child_env(self, extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.work,
            "LANG": "C.UTF-8",
            # The client's link socket, preferences and keyring stay in the work folder,
            # away from a client the person may be running.
            "XDG_RUNTIME_DIR": self._folder("runtime", 0o700),
            "XDG_CONFIG_HOME": self._folder("config"),
            "XDG_DATA_HOME": self._folder("data-home"),
            "XDG_CACHE_HOME": self._folder("cache"),
        }
        env.update(self.env)
        env.update(extra)
        return env

    def _folder(self, name, mode=0o755):
        path = os.path.join(self.work, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def log(self, name):
        try:
            with open(os.path.join(self.work, f"{name}.log"), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    # --- the desktop ------------------------------------------------------

    def start_display(self):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets whenever its last client leaves (the bus
        # launcher does, early), and a client connecting during that reset is refused.
        self._start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        number = self._read_line(read_end, "the X server's display number")
        self.env["DISPLAY"] = f":{number}"

    def start_session_bus(self):
        read_end, write_end = os.pipe()
        socket = os.path.join(self.work, "session-bus")
        self._start("dbus", ["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket}",
                             f"--print-address={write_end}"], pass_fds=(write_end,))
        os.close(write_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(read_end, "the session bus address")

    def start_accessibility_bus(self):
        self._start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until(lambda: self._bus_has("org.a11y.Bus"), 10, "the accessibility bus")

    def start_keyring(self):
        keyring = self._start("keyring", ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                              stdin=subprocess.PIPE)
        # An empty password unlocks a fresh login keyring.
        keyring.stdin.write(b"\n")
        keyring.stdin.close()
        wait_until(lambda: self._bus_has("org.freedesktop.secrets"), 10, "the keyring on the session bus")

    def _bus_has(self, name):
        result = self._run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
            5, capture_output=True, text=True)
        return "boolean true" in result.stdout

    @staticmethod
    def _read_line(fd, what):
        with os.fdopen(fd, "rb") as stream:
            line = stream.readline().decode().strip()
        if not line:
            raise TestFailure(f"no {what}")
        return line

    # --- the service and the client ---------------------------------------

    def start_service(self, executable):
        data = os.path.join(self.work, "service-data")
        seeded = self._run([executable, "seed-demo", "--data", data], 15, capture_output=True, text=True)
        if seeded.returncode != 0:
            raise TestFailure(f"seed-demo failed: {seeded.stderr}")
        self.demo = json.loads(seeded.stdout)
        self._start("service", [executable, "serve", "--data", data, "--listen", "127.0.0.1:0"])

        def address():
            match = re.search(r"^listening on (http://\S+)$", self.log("service"), re.MULTILINE)
            return match and match.group(1)

        self.service_base_url = wait_until(address, 10, "the service's address")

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
        return self._start(log, [executable, *arguments], extra_env=self._client_env())

    def open_link(self, link):
        """Opens `link` as the system does: a second start of the client, which
        hands it to the running one and exits."""
        handed = subprocess.run([self.client, link], env=self._child_env(self._client_env()), timeout=15,
                                capture_output=True, text=True)
        if handed.returncode != 0:
            raise TestFailure(f"the running client did not take the link: {handed.stderr}")

    def type_text(self, text):
        """Types into whatever has the keyboard focus, as a person would."""
        self._run(["xdotool", "type", "--delay", "20", text], 15, check=True)

    def press_keys(self, *keys):
        self._run(["xdotool", "key", *keys], 5, check=True)


# --- the accessibility tree, as a screen reader walks it -----------------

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
