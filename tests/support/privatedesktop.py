"""The processes of a private headless desktop, shared by the Linux and Wine UI tests.

`PrivateDesktop` keeps one work folder and every process a test starts in
it: each a child of the test that dies with it, each with its own log, all
in one environment that keeps the client's files, sockets and keyring away
from whatever the person runs. It starts the pieces both kinds of test need:
an X server, a session bus with an unlocked keyring, and the local service
with its demo data. The test's own desktop class builds on it.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


class TestFailure(Exception):
    """A check of the test failed; the message says which and what was seen."""


def die_with_parent():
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
        time.sleep(0.05)


class PrivateDesktop:
    """Owns the processes of one test run. Use as a context manager; the logs
    stay when `keep_logs` is set and the test failed."""

    def __init__(self, prefix, keep_logs=False):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.keep_logs = keep_logs
        self.env = {}
        self.processes = []
        self.service_base_url = None
        self.demo = None
        # Set by the test when a check fails, so the logs can be kept.
        self.failed = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        if (exc[0] is not None or self.failed) and self.keep_logs:
            print(f"logs kept in {self.work}", flush=True)
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        return False

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        end = time.monotonic() + 5
        for process in reversed(self.processes):
            try:
                process.wait(timeout=max(0.1, end - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes.clear()

    # --- processes --------------------------------------------------------

    def env_for_child(self, extra=None):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.folder("home"),
            "LANG": "C.UTF-8",
            # The client's link socket, preferences and keyring stay in the work folder,
            # away from a client the person may be running.
            "XDG_RUNTIME_DIR": self.folder("runtime", 0o700),
            "XDG_CONFIG_HOME": self.folder("config"),
            "XDG_DATA_HOME": self.folder("data-home"),
            "XDG_CACHE_HOME": self.folder("cache"),
        }
        env.update(self.env)
        env.update(extra or {})
        return env

    def folder(self, name, mode=0o755):
        path = os.path.join(self.work, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def start(self, name, argv, extra_env=None, **kwargs):
        """Starts a process of the desktop, logging to `name`.log."""
        with open(os.path.join(self.work, f"{name}.log"), "wb") as log:
            kwargs.setdefault("stdout", log)
            kwargs.setdefault("stderr", log)
            try:
                process = subprocess.Popen(argv, env=self.env_for_child(extra_env), preexec_fn=die_with_parent, **kwargs)
            except FileNotFoundError:
                raise TestFailure(f"{argv[0]} is not installed (scripts/deps.sh installs what the test needs)")
        self.processes.append(process)
        return process

    def run(self, argv, timeout, extra_env=None, **kwargs):
        """Runs a short command to its end, in the desktop's environment."""
        try:
            return subprocess.run(argv, env=self.env_for_child(extra_env), timeout=timeout, **kwargs)
        except FileNotFoundError:
            raise TestFailure(f"{argv[0]} is not installed (scripts/deps.sh installs what the test needs)")

    def log(self, name):
        try:
            with open(os.path.join(self.work, f"{name}.log"), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    @staticmethod
    def _read_line(fd, what):
        with os.fdopen(fd, "rb") as stream:
            line = stream.readline().decode().strip()
        if not line:
            raise TestFailure(f"no {what}")
        return line

    # --- the desktop ------------------------------------------------------

    def start_display(self, size="1600x1000"):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets whenever its last client leaves, and a
        # client connecting during that reset is refused.
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-noreset"],
                   pass_fds=(write_end,))
        os.close(write_end)
        self.env["DISPLAY"] = f":{self._read_line(read_end, 'display number from the X server')}"

    def start_session_bus(self):
        read_end, write_end = os.pipe()
        socket = os.path.join(self.work, "session-bus")
        self.start("dbus", ["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket}", f"--print-address={write_end}"],
                   pass_fds=(write_end,))
        os.close(write_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(read_end, "session bus address")

    def start_keyring(self):
        """An unlocked keyring on the session bus, where the Linux client keeps its tokens."""
        keyring = self.start("keyring", ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"], stdin=subprocess.PIPE)
        # An empty password unlocks a fresh login keyring.
        keyring.stdin.write(b"\n")
        keyring.stdin.close()
        wait_until(lambda: self.bus_has("org.freedesktop.secrets"), 10, "the keyring on the session bus")

    def bus_has(self, name):
        result = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.NameHasOwner", f"string:{name}"], 5, capture_output=True, text=True)
        return "boolean true" in result.stdout

    # --- the service ------------------------------------------------------

    def start_service(self, executable):
        """The local service with its demo account and application on a free loopback port."""
        data = os.path.join(self.work, "service-data")
        seeded = self.run([executable, "seed-demo", "--data", data], 30, capture_output=True, text=True)
        if seeded.returncode != 0:
            raise TestFailure(f"seed-demo failed: {seeded.stderr}")
        self.demo = json.loads(seeded.stdout)
        self.start("service", [executable, "serve", "--data", data, "--listen", "127.0.0.1:0"])

        def address():
            match = re.search(r"^listening on (http://\S+)$", self.log("service"), re.MULTILINE)
            return match and match.group(1)

        self.service_base_url = wait_until(address, 15, "the service's address")
