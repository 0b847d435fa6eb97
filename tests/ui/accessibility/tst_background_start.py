#!/usr/bin/python3
"""The client started with the session (--background), on a private desktop.

A person signs in once through the sign-in page and quits through the tray
menu; the session then starts the client with --background. The test serves
the desktop's tray watcher and notification server itself, on the private
session bus, and watches every window the X server maps. With a tray there,
the client must come up in the tray without ever mapping its window, signed
in behind the scenes: a message sent to the account meanwhile is raised as one
desktop notification, and only a left click on the tray item shows the
window. With no tray at all, the window must come up after all, or the client
would run where nobody can reach it.

Usage: tst_background_start.py --client PATH --service PATH
"""

import argparse
import json
import secrets
import subprocess
import sys
import threading
import traceback
import urllib.error
import urllib.request

# No bytecode cache next to the sources.
sys.dont_write_bytecode = True
import desktop as session  # noqa: E402
from desktop import TestFailure, find, wait_until  # noqa: E402

# Everything, from the X server to the last check, within this many seconds.
TIME_BUDGET = 60

INPUT_ROLES = {"text", "password text", "entry"}
WINDOW_TITLE = "鸣啾啾"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/><arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/><arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/><arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/><arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
    <signal name="NotificationClosed"><arg name="id" type="u"/><arg name="reason" type="u"/></signal>
    <signal name="ActionInvoked"><arg name="id" type="u"/><arg name="action_key" type="s"/></signal>
  </interface>
</node>
"""

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
CLOSED_BY_CALL = 3


def check(condition, message):
    if not condition:
        raise TestFailure(message)


class DesktopShell:
    """A tray host's watcher and a notification server on the session bus, as
    a desktop shell runs them. They answer from a thread of their own, so the
    client is served while the test waits or talks to the accessibility bus;
    what the client asked for is kept for the test to read."""

    def __init__(self, bus_address):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self._lock = threading.Lock()
        self._registrations = []  # (sender's unique name, what it registered)
        self._notifications = []  # every Notify call, as a dict
        self._next_id = 0
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        started = threading.Event()
        failure = []
        self._thread = threading.Thread(target=self._serve, args=(bus_address, started, failure), daemon=True)
        self._thread.start()
        if not started.wait(10) or failure:
            raise TestFailure(f"the test's desktop shell did not start on the session bus: {failure}")

    def _serve(self, bus_address, started, failure):
        Gio = self.Gio
        # Calls to the objects below are dispatched in this thread's context.
        self._context.push_thread_default()
        try:
            self.bus = Gio.DBusConnection.new_for_address_sync(
                bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
            watcher = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
            notifications = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
            self.bus.register_object("/StatusNotifierWatcher", watcher, self._watcher_call, self._watcher_property, None)
            self.bus.register_object("/org/freedesktop/Notifications", notifications, self._notifications_call, None, None)
            for name in (WATCHER_NAME, NOTIFICATIONS_NAME):
                self._request_name(name)
        except Exception as error:  # reported by the constructor, in the test's thread
            failure.append(repr(error))
            started.set()
            return
        started.set()
        self._loop.run()

    def _bus_call(self, destination, path, interface, method, arguments=None, reply_type=None, timeout=5000):
        try:
            return self.bus.call_sync(destination, path, interface, method, arguments,
                                      self.GLib.VariantType(reply_type) if reply_type else None,
                                      self.Gio.DBusCallFlags.NONE, timeout, None).unpack()
        except self.GLib.Error as error:
            raise TestFailure(f"{interface}.{method} on {destination} {path} failed: {error.message}")

    def _request_name(self, name):
        # 4: do not queue, fail if owned. 1: now the primary owner.
        (answer,) = self._bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                                   self.GLib.Variant("(su)", (name, 4)), "(u)")
        if answer != 1:
            raise TestFailure(f"{name} is taken on the private bus")

    def stop_tray(self):
        """The tray host goes: nobody owns the watcher's name any more."""
        self._bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                       self.GLib.Variant("(s)", (WATCHER_NAME,)), "(u)")

    def close(self):
        self._loop.quit()
        self._thread.join(5)

    # --- the watcher ------------------------------------------------------

    def _watcher_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            with self._lock:
                self._registrations.append((sender, service))
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered", self.GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def _watcher_property(self, connection, sender, path, interface, name):
        GLib = self.GLib
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        with self._lock:
            return GLib.Variant("as", [service for _, service in self._registrations])

    def tray_items(self):
        with self._lock:
            return list(self._registrations)

    # --- the notification server ------------------------------------------

    def _notifications_call(self, connection, sender, path, interface, method, parameters, invocation):
        GLib = self.GLib
        if method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test-shell", "tovana tests", "1.0", "1.2")))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "Notify":
            app_name, replaces_id, _, summary, body, actions, _, _ = parameters.unpack()
            with self._lock:
                if not replaces_id:
                    self._next_id += 1
                id_ = replaces_id or self._next_id
                self._notifications.append({"id": id_, "app_name": app_name, "summary": summary, "body": body,
                                            "actions": actions})
            invocation.return_value(GLib.Variant("(u)", (id_,)))
        elif method == "CloseNotification":
            (id_,) = parameters.unpack()
            invocation.return_value(None)
            connection.emit_signal(None, path, interface, "NotificationClosed", GLib.Variant("(uu)", (id_, CLOSED_BY_CALL)))

    def notifications(self):
        with self._lock:
            return list(self._notifications)

    # --- the tray item, as the tray host works it -------------------------

    @staticmethod
    def _item_address(sender, service):
        # An item names its own bus name (its path is then the usual one), or only a path on the sender's connection.
        return (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")

    def click_item(self, registration):
        """A left click on the icon, as the tray host reports it."""
        destination, path = self._item_address(*registration)
        self._bus_call(destination, path, ITEM_INTERFACE, "Activate", self.GLib.Variant("(ii)", (40, 990)))

    def choose_from_item_menu(self, registration, label):
        """Chooses `label` in the icon's menu, as the tray host does when the
        person picks it from the menu it drew."""
        destination, path = self._item_address(*registration)
        (menu_path,) = self._bus_call(destination, path, "org.freedesktop.DBus.Properties", "Get",
                                      self.GLib.Variant("(ss)", (ITEM_INTERFACE, "Menu")), "(v)")
        _, layout = self._bus_call(destination, menu_path, "com.canonical.dbusmenu", "GetLayout",
                                   self.GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        entries, pending = [], [layout]
        while pending:
            entry_id, properties, children = pending.pop()
            entries.append((entry_id, properties.get("label", "")))
            pending.extend(children)
        chosen = [entry_id for entry_id, entry_label in entries if entry_label.replace("&", "") == label]
        check(len(chosen) == 1, f"the tray menu has no single entry {label!r}: {[entry for _, entry in entries]}")
        self._bus_call(destination, menu_path, "com.canonical.dbusmenu", "Event",
                       self.GLib.Variant("(isvu)", (chosen[0], "clicked", self.GLib.Variant("i", 0), 0)))


class WindowMaps:
    """Every top-level window the X server maps, from the moment this is made:
    a window mapped and unmapped again between two looks is still seen."""

    def __init__(self, display_name):
        from Xlib import X, display, error
        self.X, self.XError = X, error.XError
        self.display = display.Display(display_name)
        self.display.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        self.maps = []  # (title, class) of each window mapped, read when the test looked; None once it is gone

    def _drain(self):
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == self.X.MapNotify:
                self.maps.append(self._title_and_class(event.window))

    def _title_and_class(self, window):
        try:
            name = window.get_full_property(self.display.intern_atom("_NET_WM_NAME"), 0)
            title = name.value.decode("utf-8", "replace") if name else window.get_wm_name()
            return title, window.get_wm_class()
        except self.XError:
            return None

    def mark(self):
        self._drain()
        return len(self.maps)

    def since(self, mark):
        self._drain()
        return self.maps[mark:]

    def main_window_mapped_since(self, mark):
        return any(seen and seen[0] == WINDOW_TITLE for seen in self.since(mark))

    def tray_host_on_screen(self):
        """Whether an X tray (the older protocol, Qt's fallback) runs on the screen."""
        selection = self.display.intern_atom(f"_NET_SYSTEM_TRAY_S{self.display.get_default_screen()}")
        return self.display.get_selection_owner(selection) != self.X.NONE

    def close(self):
        self.display.close()


def send_message(desktop, title):
    """Sends `title` to the demo account as the demo application does."""
    body = json.dumps({"account": desktop.demo["account"]["account"], "title": title, "level": "info"}).encode()
    request = urllib.request.Request(
        desktop.service_base_url + "/api/v1/notifications", data=body, method="POST",
        headers={"Authorization": "Bearer " + desktop.demo["application"]["sender_key"], "Content-Type": "application/json"})
    try:
        urllib.request.urlopen(request, timeout=10).close()
    except urllib.error.HTTPError as refusal:
        raise TestFailure(f"the service refused the demo application's message: HTTP {refusal.code}")


def sign_in(at, app, desktop):
    """Signs the demo account in through the sign-in page, typing as a person does."""
    account = desktop.demo["account"]
    for name, text in (("用户名或邮箱", account["username"]), ("密码", account["password"])):
        field = find(at, app, name, INPUT_ROLES, timeout=30)
        session.action_named(field, "SetFocus")
        wait_until(lambda: session.has_state(at, field, at.STATE_FOCUSED), 5, f"the input {name!r} to take the focus")
        desktop.type_text(text)
        # Keys travel over X, the next focus change over the accessibility bus: let the keys land first.
        wait_until(lambda: field.queryText().characterCount == len(text), 5, f"the typed text to reach {name!r}")
    session.action_named(find(at, app, "登录鸣啾啾", {"push button"}), "Press")
    wait_until(lambda: any(node.name == "消息中心" for node in session.showing_nodes(at, app)), 15, "the message center")


def quit_through_the_tray(shell, client, registration):
    shell.choose_from_item_menu(registration, "退出")
    try:
        code = client.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise TestFailure("the client still runs 15 s after 退出 in its tray menu")
    # Not 0 alone: a sanitizer build ends with 1 when it finds the toolkit's leaks at exit.
    check(code >= 0, f"the client was killed by signal {-code} on its way out after 退出")


def tray_item_after(shell, earlier, what):
    """The first tray item registered after the `earlier` ones."""
    def registered():
        items = shell.tray_items()
        return items[earlier] if len(items) > earlier else None
    return wait_until(registered, 30, what)


def first_run_signs_in(desktop, shell, client_path):
    client = desktop.start_client(client_path, log="client-first")
    at = session.connect_accessibility(desktop)
    # Generous: a sanitizer build starting beside other tests takes more than 20 s to register.
    sign_in(at, session.application(at, "tovana", 60), desktop)
    item = tray_item_after(shell, 0, "the signed-in client's tray item")
    quit_through_the_tray(shell, client, item)


def stream_openings(desktop):
    return desktop.log("service").count("GET /api/v1/messages/stream -> stream")


def popups_of(shell, title):
    # The summary also names the sending application.
    return [popup for popup in shell.notifications() if title in popup["summary"]]


def background_start_stays_in_the_tray(desktop, shell, maps, client_path):
    """Started with --background while a tray is there: the icon comes, the
    window never maps, a new message still pops up once, and a left click
    on the icon brings the window."""
    items_before = len(shell.tray_items())
    streams_before = stream_openings(desktop)
    start = maps.mark()
    client = desktop.start_client(client_path, "--background", log="client")
    item = tray_item_after(shell, items_before, "the background client's tray item")
    # Sent once the signed-in stream is open, as a message reaches a client that sits in the tray.
    wait_until(lambda: stream_openings(desktop) > streams_before, 30, "the background client to open its message stream")

    title = "后台启动 " + secrets.token_hex(4)
    send_message(desktop, title)
    wait_until(lambda: popups_of(shell, title), 30, f"a desktop notification of {title!r}")
    check(not maps.since(start), f"the window was mapped before anyone asked for it: {maps.since(start)}")

    shell.click_item(item)
    wait_until(lambda: maps.main_window_mapped_since(start), 15, "a left click on the tray icon to map the window")
    # By now a repeated announcement (the stream's replay and its live copy, say) would have come too.
    check(len(popups_of(shell, title)) == 1, f"the message was announced more than once: {popups_of(shell, title)}")
    quit_through_the_tray(shell, client, item)


def background_start_without_a_tray_shows_the_window(desktop, shell, maps, client_path):
    """With no tray host at all, a client hidden in the background could
    never be reached: the window must come up after all."""
    shell.stop_tray()
    check(not maps.tray_host_on_screen(), "an X tray runs on the test's screen")
    start = maps.mark()
    desktop.start_client(client_path, "--background", log="client-no-tray")
    wait_until(lambda: maps.main_window_mapped_since(start), 30, "the window to come up with no tray to start into")


def run(arguments):
    with session.Desktop(TIME_BUDGET) as desktop:
        shell = maps = None
        try:
            desktop.start_display()
            desktop.start_session_bus()
            desktop.start_accessibility_bus()
            desktop.start_keyring()
            desktop.start_service(arguments.service)
            shell = DesktopShell(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
            maps = WindowMaps(desktop.env["DISPLAY"])

            first_run_signs_in(desktop, shell, arguments.client)
            background_start_stays_in_the_tray(desktop, shell, maps, arguments.client)
            background_start_without_a_tray_shows_the_window(desktop, shell, maps, arguments.client)
        except (TestFailure, session.Deadline) as failure:
            desktop.failed = True
            print(f"FAIL: {failure}", file=sys.stderr)
            traceback.print_tb(failure.__traceback__, file=sys.stderr)
            for log in ("client-first", "client", "client-no-tray"):
                print(f"--- {log} output ---\n" + desktop.log(log)[-3000:], file=sys.stderr)
            return 1
        finally:
            if maps:
                maps.close()
            if shell:
                shell.close()
    print("PASS: a background start stays in the tray, raises a new message and opens from the tray; without a tray it shows the window")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, help="the tovana executable")
    parser.add_argument("--service", required=True, help="the tovana-service executable")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
