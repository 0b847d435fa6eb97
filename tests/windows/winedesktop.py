"""A private headless desktop that runs the client for Windows under Wine.

`WineDesktop` starts an Xvfb display, a Wine prefix of its own (Windows 10),
the local service (a Linux program) with the demo data, and the deployed
tovana.exe through Wine's `windows` platform, each a child of the test (see
tests/support/privatedesktop.py), and stops all of them (and the prefix's
wineserver) when the test ends. The same class runs the Linux client on the
same kind of display, for screenshots to compare with.

What the client shows is read from its opt-in frame report
(TOVANA_REPORT_FIRST_FRAME=1: a line when the first frame, the sign-in page
and each new number of message rows reach the screen) and from screenshots;
what it is told comes through X key events, as from a keyboard.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from privatedesktop import PrivateDesktop, TestFailure, wait_until  # noqa: E402,F401

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


class WineDesktop(PrivateDesktop):
    """Owns every process of one run. Use as a context manager.

    `client` is the deployed tovana.exe (under Wine) or the Linux tovana
    (`native=True`)."""

    def __init__(self, client, service, native=False, keep_logs=False):
        super().__init__("tovana-wine-", keep_logs=keep_logs)
        self.client = os.path.abspath(client)
        self.service = service
        self.native = native
        self.client_process = None

    def stop(self):
        if not self.native and "WINEPREFIX" in self.env:
            subprocess.run([WINESERVER, "-k"], env=self.env_for_child(), timeout=30, check=False)
        super().stop()

    # --- the desktop ------------------------------------------------------

    def start_wine(self, persistent=True):
        """A fresh prefix that says it is Windows 10. A persistent wineserver
        serves the whole run; without one, the server ends once the prefix's
        programs have, which wait_for_programs() waits for."""
        self.env["WINEPREFIX"] = self.folder("prefix")
        self.env["WINEDEBUG"] = "-all"
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml="  # no Mono or Gecko installer prompts
        if persistent:
            self.start("wineserver", [WINESERVER, "-f", "-p"])
        self.wine(["wineboot", "--init"], timeout=120)
        self.reg_add(r"HKCU\Software\Wine", "Version", "win10")
        # Wine passes no QT_ variable of the Unix environment on; the prefix's
        # own environment does. A GUI program logs to the debugger otherwise.
        self.reg_add(r"HKCU\Environment", "QT_FORCE_STDERR_LOGGING", "1")
        # Qt Quick's Direct3D 11 renderer compiles its shaders at run time,
        # which Wine's HLSL compiler fails at: every frame would stay empty.
        self.reg_add(r"HKCU\Environment", "QT_QUICK_BACKEND", "software")
        # What became of each desktop notification (a toast, a tray balloon).
        self.reg_add(r"HKCU\Environment", "QT_LOGGING_RULES", "tovana.notifications.debug=true")

    def wait_for_programs(self, timeout):
        """Until every program of a prefix without a persistent wineserver has ended."""
        self.run([WINESERVER, "-w"], timeout, check=True)

    def wine(self, argv, timeout, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        return self.run([WINE, *argv], timeout, **kwargs)

    @staticmethod
    def _value_arguments(name):
        # "" is the key's unnamed (default) value.
        return ["/ve"] if name == "" else ["/v", name]

    def reg_add(self, key, name, value):
        # Right after wineboot the prefix's registry may still be being
        # written, and reg refuses: try again for a few seconds.
        argv = ["reg", "add", key, *self._value_arguments(name), "/d", value, "/f"]
        wait_until(lambda: self.wine(argv, timeout=30).returncode == 0, 15, f"reg add {key} {name}")

    def reg_values(self, key):
        """The values directly under `key` ("" for the unnamed one), or None
        when the key is missing. Read through `reg export`, whose UTF-16 file
        keeps the text that reg query's console output turns into "?"."""
        exported = os.path.join(self.work, "export.reg")
        result = self.wine(["reg", "export", key, self.windows_path(exported), "/y"], timeout=30)
        if result.returncode != 0:
            return None
        with open(exported, encoding="utf-16") as file:
            text = file.read()
        os.remove(exported)
        section = text.split(f"[{key.replace('HKCU', 'HKEY_CURRENT_USER', 1)}]", 1)[1].split("\n[", 1)[0]
        values = {}
        for match in re.finditer(r'^(@|"((?:[^"\\]|\\.)*)")=(?:"((?:[^"\\]|\\.)*)"|(\S+))$', section, re.MULTILINE):
            name = "" if match.group(1) == "@" else re.sub(r"\\(.)", r"\1", match.group(2))
            text_value = match.group(3)
            values[name] = re.sub(r"\\(.)", r"\1", text_value) if text_value is not None else match.group(4)
        return values

    def reg_query(self, key, name=None):
        """The value `name` of `key` (the key's values without a name), or None
        when the key or the value is missing."""
        values = self.reg_values(key)
        if values is None or name is None:
            return values
        return values.get(name)

    def windows_path(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def unix_path(self, windows_path):
        """Where a path inside the prefix (C:\\...) lies on this machine."""
        drive, rest = windows_path.split(":", 1)
        if drive.upper() != "C":
            raise TestFailure(f"not a path on the prefix's C: drive: {windows_path}")
        return os.path.join(self.env["WINEPREFIX"], "drive_c", *[part for part in rest.split("\\") if part])

    def start_linux_session(self):
        """A session bus with an unlocked keyring, which the Linux client keeps its tokens in."""
        self.start_session_bus()
        self.start_keyring()

    # --- the service and the client ---------------------------------------

    def start_service(self):
        super().start_service(self.service)

    def _client_env(self):
        env = {
            "TOVANA_API_BASE_URL": self.service_base_url,
            "TOVANA_REPORT_FIRST_FRAME": "1",
        }
        if self.native:
            env.update({"QT_QPA_PLATFORM": "xcb", "QT_QUICK_BACKEND": "software"})
        return env

    def _client_argv(self, *arguments):
        if self.native:
            return [self.client, *arguments]
        return [WINE, self.client, *arguments]

    def start_client(self):
        self.client_started = time.monotonic()
        self.client_process = self.start("client", self._client_argv(), extra_env=self._client_env())

    def second_start(self, *arguments, timeout=60):
        """A second start of the client, as the system makes for a link; it
        hands its arguments to the running client and exits."""
        return self.run(self._client_argv(*arguments), timeout, extra_env=self._client_env(),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def report(self, what, timeout):
        """Seconds from the client's start until its report line `what`
        (a regular expression) appeared; the match."""
        def seen():
            if self.client_process.poll() is not None:
                raise TestFailure(f"the client exited ({self.client_process.returncode}) before {what!r}:\n"
                                  + self.log("client")[-3000:])
            return re.search(rf"^tovana-report {what}", self.log("client"), re.MULTILINE)

        match = wait_until(seen, timeout, f"the client's report {what!r}")
        return time.monotonic() - self.client_started, match

    def logged(self, pattern, timeout, what):
        """Waits for a line matching `pattern` in the client's log."""
        return wait_until(lambda: re.search(pattern, self.log("client"), re.MULTILINE), timeout, what)

    # --- keyboard, windows and screenshots --------------------------------

    def window(self, title, timeout=30):
        """The largest visible X window named `title` (toolkits add small helper windows)."""
        def found():
            sized = []
            for window in self.visible_windows(title):
                geometry = self.run(["xdotool", "getwindowgeometry", "--shell", window], 10,
                                    capture_output=True, text=True).stdout
                values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                sized.append((int(values.get("WIDTH", 0)) * int(values.get("HEIGHT", 0)), window))
            return max(sized)[1] if sized else None

        return wait_until(found, timeout, f"a window titled {title!r}")

    def focus(self, window):
        # No window manager: the keyboard focus is set on the window directly.
        self.run(["xdotool", "windowfocus", "--sync", window], 10, check=True)

    def click(self, window, x, y):
        self.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"], 10, check=True)

    def keys(self, *keys):
        self.run(["xdotool", "key", "--delay", "60", *keys], 20, check=True)

    def type_text(self, text):
        self.run(["xdotool", "type", "--delay", "40", text], 30, check=True)

    def close_window(self, window):
        """A close request as the title bar's button sends it (WM_DELETE_WINDOW)."""
        script = (
            "import sys\n"
            "from Xlib import X, display, protocol\n"
            "d = display.Display()\n"
            "w = d.create_resource_object('window', int(sys.argv[1]))\n"
            "protocols = d.intern_atom('WM_PROTOCOLS')\n"
            "event = protocol.event.ClientMessage(window=w, client_type=protocols,\n"
            "    data=(32, [d.intern_atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))\n"
            "w.send_event(event, event_mask=X.NoEventMask)\n"
            "d.flush()\n")
        self.run(["/usr/bin/python3", "-c", script, window], 10, check=True)

    def visible_windows(self, title):
        result = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"], 10,
                          capture_output=True, text=True)
        return result.stdout.split()

    def screenshot(self, window, path):
        self.run(["import", "-window", window, path], 30, check=True, stderr=subprocess.DEVNULL)
