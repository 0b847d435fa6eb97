#!/usr/bin/python3
"""The client for Windows, deployed as it ships, used under Wine the way a
person uses it: it starts on the sign-in page, signs in with the demo account
typed on the keyboard and shows the message center with the demo messages; a
message sent to the service arrives in the list and as a tray balloon; a
second start hands a link over to the first; closing the window keeps the
client running in the tray, and its tray icon or a second start brings the
window back.

    tst_wine_client.py --client DEPLOYED/tovana.exe --service tovana-service
                       [--screenshots DIR] [--native] [--keep-logs]

--native runs the Linux client the same way instead (for screenshots to
compare with). --screenshots keeps the sign-in page and the message center as
PNGs named after the platform.
"""
import argparse
import json
import os
import signal
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from winedesktop import TestFailure, WineDesktop, wait_until  # noqa: E402

TITLE = "鸣啾啾"
PAGE_SIZE = 20  # HomePageState::pageSize


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def sign_in(desktop, window, login, password):
    """Types into the form as a person would: the identifier field comes in
    the tab order after the mode switch's two options, then the password;
    Enter submits."""
    desktop.focus(window)
    desktop.keys("Tab", "Tab", "Tab")
    desktop.type_text(login)
    desktop.keys("Tab")
    desktop.type_text(password)
    desktop.keys("Return")


def send_message(desktop, title):
    demo = desktop.demo
    body = json.dumps({"account": demo["account"]["account"], "title": title, "body": "来自 Wine 测试", "level": "success"})
    request = urllib.request.Request(desktop.service_base_url + "/api/v1/notifications", data=body.encode(), method="POST",
                                     headers={"Authorization": "Bearer " + demo["application"]["sender_key"],
                                              "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        check(answer.status in (200, 201), f"the service refused the message: {answer.status}")


def run(arguments, desktop):
    platform = "linux" if arguments.native else "wine"
    desktop.start_display()
    if arguments.native:
        desktop.start_linux_session()
    else:
        desktop.start_wine()
    desktop.start_service()
    desktop.start_client()

    first_frame, _ = desktop.report("first-frame", 120)
    sign_in_page, _ = desktop.report("sign-in", 60)
    print(f"{platform}: first frame after {first_frame:.2f} s, the sign-in page after {sign_in_page:.2f} s")
    window = desktop.window(TITLE)
    # The page's entrance settles before it is typed into or photographed.
    time.sleep(1.5)
    if arguments.screenshots:
        desktop.screenshot(window, os.path.join(arguments.screenshots, f"sign-in-{platform}.png"))

    account = desktop.demo["account"]
    sign_in(desktop, window, account["email"], account["password"])
    expected_rows = min(desktop.demo["messages"], PAGE_SIZE)
    _, shown = desktop.report(rf"rows {expected_rows} ", 60)
    print(f"{platform}: the message center shows {expected_rows} demo messages")
    time.sleep(1.5)
    if arguments.screenshots:
        desktop.screenshot(window, os.path.join(arguments.screenshots, f"message-center-{platform}.png"))

    send_message(desktop, "来自 curl 的问候")
    desktop.report(rf"rows {expected_rows + 1} ", 30)
    print(f"{platform}: a message sent to the service arrived in the list")
    if not arguments.native:
        # Wine has no toasts; the tray icon's balloon stands in.
        desktop.logged(r"balloon shown for", 15, "the new message's notification as a tray balloon")
        print(f"{platform}: and as a notification, in a tray balloon")
        # A GUI program has no console: the same lines are in the log file.
        local = desktop.reg_query(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", "Local AppData")
        log_file = desktop.unix_path(local + r"\tovana\logs\tovana.log")
        wait_until(lambda: os.path.isfile(log_file) and "debug tovana.notifications: balloon shown for" in open(log_file, encoding="utf-8").read(),
                   15, f"the notification's line in {log_file}")
        print(f"{platform}: the log file in %LOCALAPPDATA%\\tovana\\logs has the same lines")

    client_id = desktop.demo["application"]["client_id"]
    link = (f"mingjiujiu://authorize?client_id={client_id}&redirect_uri=demoapp%3A%2F%2Fcallback&state=wine"
            "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256")
    check(desktop.second_start(link) == 0, "the running client did not take the link a second start handed over")
    check(desktop.client_process.poll() is None, "the client exited after a link was handed over")
    print(f"{platform}: a second start handed a link over to the running client")
    if arguments.screenshots:
        time.sleep(2)
        desktop.screenshot(window, os.path.join(arguments.screenshots, f"authorization-{platform}.png"))
    if arguments.native:
        # The Linux client keeps running on close only beside a tray, which this display has none of.
        return

    # Without a tray on the display Wine shows its own, a small window with
    # the client's icon as its only one, at its left end.
    tray = desktop.window("Wine System Tray")
    close_to_tray(desktop, window)
    desktop.click(tray, 10, 10)
    wait_until(lambda: desktop.visible_windows(TITLE), 15, "a click on the tray icon to bring the window back")
    print(f"{platform}: closing the window left the client in the tray; its icon brought the window back")

    close_to_tray(desktop, window)
    check(desktop.second_start() == 0, "a second start did not hand over to the running client")
    wait_until(lambda: desktop.visible_windows(TITLE), 30, "a second start to bring the window back")
    print(f"{platform}: so did a second start")


def close_to_tray(desktop, window):
    desktop.close_window(window)
    wait_until(lambda: window not in desktop.visible_windows(TITLE), 15, "the window to close")
    time.sleep(1)
    check(desktop.client_process.poll() is None, "the client quit when its window was closed instead of staying in the tray")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--native", action="store_true")
    parser.add_argument("--screenshots")
    parser.add_argument("--keep-logs", action="store_true")
    arguments = parser.parse_args()
    if arguments.screenshots:
        os.makedirs(arguments.screenshots, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    try:
        with WineDesktop(arguments.client, arguments.service, native=arguments.native,
                         keep_logs=arguments.keep_logs) as desktop:
            try:
                run(arguments, desktop)
            except TestFailure:
                print("client log:\n" + desktop.log("client")[-4000:], file=sys.stderr)
                raise
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
