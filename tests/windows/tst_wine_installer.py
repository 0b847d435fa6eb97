#!/usr/bin/python3
"""The Windows installer, run silently under Wine in a fresh prefix as a
person without administrator rights: after installing, the client's files,
the Start-menu shortcut (with the application identity), the mingjiujiu://
scheme, the toast activator's command and the uninstaller entry are there; after uninstalling, with the
client running, the client has ended and all of it is gone. A scheme that another copy of the client has taken over in between is
left to that copy.

    tst_wine_installer.py --installer tovana-<version>-win64.exe --identity AUMID --activator {CLSID} [--keep-logs]
"""
import argparse
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from winedesktop import TestFailure, WineDesktop  # noqa: E402

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tovana"
SCHEME_KEY = r"HKCU\Software\Classes\mingjiujiu"
CLASSES_KEY = r"HKCU\Software\Classes\CLSID"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
SHIPPED_FILES = ["tovana.exe", "Uninstall.exe", "Qt6Core.dll", "Qt6Quick.dll", "libqt6keychain.dll", "libstdc++-6.dll",
                 "libwinpthread-1.dll", "qt.conf", r"plugins\platforms\qwindows.dll", r"plugins\tls\qschannelbackend.dll",
                 r"qml\QtQuick\Controls\Material\qmldir", r"licences\LGPL-3.txt"]


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for_prefix(desktop):
    # The uninstaller copies itself away and runs from there: wait for every
    # program of the prefix, not only the one started.
    desktop.wait_for_programs(120)


def install(desktop, installer):
    """Installs silently; returns Wine's trace of the shell's unfinished parts."""
    result = desktop.wine([installer, "/S"], timeout=180, extra_env={"WINEDEBUG": "fixme+shell"},
                          stderr=subprocess.PIPE, text=True, errors="replace")
    check(result.returncode == 0, f"the installer failed ({result.returncode})")
    wait_for_prefix(desktop)
    return result.stderr


def uninstall(desktop, folder):
    result = desktop.wine([folder + r"\Uninstall.exe", "/S"], timeout=120)
    check(result.returncode == 0, f"the uninstaller failed ({result.returncode})")
    wait_for_prefix(desktop)


def installation(desktop):
    """Where this user's installation and shortcut go, as Windows paths."""
    local = desktop.reg_query(SHELL_FOLDERS, "Local AppData")
    programs = desktop.reg_query(SHELL_FOLDERS, "Programs")
    check(local and programs, "the prefix names no per-user folders")
    return local + r"\Programs\tovana", programs + "\\鸣啾啾.lnk"


def check_installed(desktop, folder, shortcut, identity, activator, shell_trace):
    for name in SHIPPED_FILES:
        check(os.path.isfile(desktop.unix_path(folder + "\\" + name)), f"{name} was not installed into {folder}")
    lnk = desktop.unix_path(shortcut)
    check(os.path.isfile(lnk), f"no Start-menu shortcut at {shortcut}")
    with open(lnk, "rb") as file:
        link = file.read()
    check((folder + r"\tovana.exe").encode("utf-16-le") in link, "the shortcut does not start the installed tovana.exe")
    # Wine's shell links keep no property store: SetValue and Commit are stubs
    # that only trace their calls, so the identity cannot be read back from
    # the link here (on Windows it is in it). What shows is that the installer
    # got as far as setting and committing a property on the link.
    if identity.encode("utf-16-le") not in link:
        check(re.search(r"propertystore_SetValue.*\n(.*\n)*.*propertystore_Commit", shell_trace),
              f"the installer did not set the application identity {identity} on the shortcut")
    command = desktop.reg_query(SCHEME_KEY + r"\shell\open\command", "")
    check(command == f'"{folder}\\tovana.exe" "%1"', f"mingjiujiu:// opens {command!r}, not the installed client")
    check(desktop.reg_query(SCHEME_KEY, "URL Protocol") is not None, "the mingjiujiu key is not marked as a URL scheme")
    server = desktop.reg_query(rf"{CLASSES_KEY}\{activator}\LocalServer32", "")
    check(server == f'"{folder}\\tovana.exe" -ToastActivated', f"a click on a toast after exit would start {server!r}")
    # Checked by default, also when installed silently.
    run = desktop.reg_query(RUN_KEY, "Tovana")
    check(run == f'"{folder}\\tovana.exe" --background', f"the session would start {run!r}, not the client in the background")
    check(desktop.reg_query(UNINSTALL_KEY, "DisplayName") == "鸣啾啾", "no uninstaller entry named 鸣啾啾")
    check(desktop.reg_query(UNINSTALL_KEY, "UninstallString") == f'"{folder}\\Uninstall.exe"',
          "the uninstaller entry does not name the installed uninstaller")


def check_removed(desktop, folder, shortcut, activator, scheme_kept):
    check(not os.path.exists(desktop.unix_path(folder)), f"{folder} is left after uninstalling: "
          + str(os.listdir(desktop.unix_path(folder)) if os.path.isdir(desktop.unix_path(folder)) else ""))
    check(not os.path.exists(desktop.unix_path(shortcut)), "the Start-menu shortcut is left after uninstalling")
    check(desktop.reg_query(UNINSTALL_KEY) is None, "the uninstaller entry is left after uninstalling")
    check(desktop.reg_query(rf"{CLASSES_KEY}\{activator}") is None, "the toast activator's class is left after uninstalling")
    check(desktop.reg_query(RUN_KEY, "Tovana") is None, "the session would still start the uninstalled client")
    scheme = desktop.reg_query(SCHEME_KEY)
    if scheme_kept:
        check(scheme is not None, "uninstalling removed the scheme another copy of the client had taken over")
    else:
        check(scheme is None, "the mingjiujiu:// scheme is left after uninstalling")


def run(arguments, desktop):
    desktop.start_display()
    desktop.start_wine(persistent=False)
    folder, shortcut = installation(desktop)

    shell_trace = install(desktop, desktop.windows_path(arguments.installer))
    check_installed(desktop, folder, shortcut, arguments.identity, arguments.activator, shell_trace)
    print("installed: the files, the shortcut and its identity, the scheme and the uninstaller entry")
    # Running, as a person uninstalling usually has it: the uninstaller ends it first.
    desktop.client = desktop.unix_path(folder + r"\tovana.exe")
    desktop.service_base_url = "http://127.0.0.1:9"
    desktop.start_client()
    desktop.report("sign-in", 120)
    uninstall(desktop, folder)
    check(desktop.client_process.poll() is not None, "the uninstaller left the client running")
    check_removed(desktop, folder, shortcut, arguments.activator, scheme_kept=False)
    print("uninstalled while the client ran: the client ended, all of it removed")

    install(desktop, desktop.windows_path(arguments.installer))
    desktop.reg_add(SCHEME_KEY + r"\shell\open\command", "", r'"C:\elsewhere\tovana.exe" "%1"')
    uninstall(desktop, folder)
    check_removed(desktop, folder, shortcut, arguments.activator, scheme_kept=True)
    print("uninstalled after another copy took the scheme: the scheme left to it")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True)
    parser.add_argument("--identity", required=True)
    parser.add_argument("--activator", required=True)
    parser.add_argument("--keep-logs", action="store_true")
    arguments = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    try:
        with WineDesktop(client="", service="", keep_logs=arguments.keep_logs) as desktop:
            run(arguments, desktop)
    except (TestFailure, subprocess.CalledProcessError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
