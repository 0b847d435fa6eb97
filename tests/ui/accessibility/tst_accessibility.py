#!/usr/bin/python3
"""The client as a screen reader meets it, over the real accessibility bus.

Starts the real client against the local service on a private headless
desktop and works it only the way a screen reader and a keyboard do: it finds
controls by name and role, reads their states, activates them with their
Press action, focuses inputs through AT-SPI and types with the X keyboard.
On the sign-in page every text, input and button must carry a name, the
sign-in / register options must expose which one is checked, Tab must walk
the form in reading order, a refused sign-in must put the service's message
on the bus, and a good one must bring up the signed-in screen. There a message tile must
speak its summary and open with its press action, and the quick account and
consent pages, opened by links handed over as the system would, must be
worked to their end through named controls.

Usage: tst_accessibility.py --client PATH --service PATH
"""

import argparse
import json
import os
import sys
import traceback
import urllib.error
import urllib.request

# No bytecode cache next to the sources.
sys.dont_write_bytecode = True
import desktop as session  # noqa: E402
from desktop import TestFailure, find, wait_until  # noqa: E402

# Everything, from the X server to the last check, within this many seconds.
TIME_BUDGET = 100

# The roles whose nodes a screen reader speaks by name.
TEXT_ROLES = {"label", "static", "heading", "paragraph"}
INPUT_ROLES = {"text", "password text", "entry"}
BUTTON_ROLES = {"push button", "radio button", "check box", "toggle button", "page tab"}
OPTION_ROLES = {"radio button", "check box", "page tab", "toggle button"}


def check(condition, message):
    if not condition:
        raise TestFailure(message)


class SignInPage:
    """The sign-in page of one running client, as nodes of the accessibility tree."""

    def __init__(self, at, app, desktop):
        self.at = at
        self.app = app
        self.desktop = desktop

    def node(self, name, roles=None, timeout=10):
        return find(self.at, self.app, name, roles, timeout)

    def checked(self, node):
        return session.has_state(self.at, node, self.at.STATE_CHECKED)

    def focused(self, node):
        return session.has_state(self.at, node, self.at.STATE_FOCUSED)

    def press(self, name, roles=BUTTON_ROLES):
        session.action_named(self.node(name, roles), "Press")

    def focus_input(self, name):
        field = self.node(name, INPUT_ROLES)
        session.action_named(field, "SetFocus")
        wait_until(lambda: self.focused(field), 5, f"the input {name!r} to take the focus")
        return field

    def text_of(self, field):
        text = field.queryText()
        return text.getText(0, text.characterCount)

    def focused_name(self):
        nodes = [node for node in session.showing_nodes(self.at, self.app) if self.focused(node)]
        return nodes[0].name if len(nodes) == 1 else None

    def shows(self, name):
        return any(node.name == name for node in session.showing_nodes(self.at, self.app))


def every_spoken_node_has_a_name(page):
    """Every text, input and button that shows has a name, and the page's
    controls are there with the roles a screen reader expects."""
    page.node("欢迎回来", TEXT_ROLES, timeout=20)
    nameless = [session.describe(node) for node in session.showing_nodes(page.at, page.app)
                if node.getRoleName() in TEXT_ROLES | INPUT_ROLES | BUTTON_ROLES and not node.name.strip()]
    check(not nameless, f"nodes without a name: {nameless}")
    for name, roles in [("登录你的账号，继续查看实时消息。", TEXT_ROLES), ("登录", OPTION_ROLES), ("注册", OPTION_ROLES),
                        ("用户名或邮箱", {"text", "entry"}), ("密码", {"password text"}), ("显示密码", BUTTON_ROLES),
                        ("登录鸣啾啾", {"push button"}), ("你的消息内容只在客户端展示", TEXT_ROLES)]:
        page.node(name, roles, timeout=2)


def mode_options_expose_and_follow_the_mode(page):
    """登录 / 注册 say which is checked, and their Press action switches the form."""
    sign_in, register = page.node("登录", OPTION_ROLES), page.node("注册", OPTION_ROLES)
    check(page.checked(sign_in) and not page.checked(register), "登录 is not the one checked option at start")

    page.press("注册", OPTION_ROLES)
    wait_until(lambda: page.checked(register) and not page.checked(sign_in), 5, "注册 to become the checked option")
    page.node("创建你的鸣啾啾号", TEXT_ROLES)
    for name in ["你的称呼", "邮箱"]:
        page.node(name, INPUT_ROLES)
    page.node("注册并获取鸣啾啾号", {"push button"})

    # Pressing the option that is already checked changes nothing.
    page.press("注册", OPTION_ROLES)
    check(page.checked(register) and not page.checked(sign_in), "pressing the checked 注册 again unchecked it")

    page.press("登录", OPTION_ROLES)
    wait_until(lambda: page.checked(sign_in) and not page.checked(register), 5, "登录 to become the checked option again")
    page.node("欢迎回来", TEXT_ROLES)
    page.node("登录鸣啾啾", {"push button"})


def tab_walks_the_form_in_reading_order(page):
    session.action_named(page.node("登录", OPTION_ROLES), "SetFocus")
    wait_until(lambda: page.focused_name() == "登录", 5, "the 登录 option to take the focus")
    for expected in ["注册", "用户名或邮箱", "密码", "显示密码", "登录鸣啾啾"]:
        page.desktop.press_keys("Tab")
        wait_until(lambda: page.focused_name() == expected, 5,
                   f"Tab to move the focus to {expected!r} (it is on {page.focused_name()!r})")


def refused_sign_in_shows_the_service_message(page, demo_login, service_base_url):
    wrong_password = "not-the-demo-password"
    expected = service_message_for(service_base_url, {"login": "nobody-" + demo_login, "password": wrong_password})

    identifier = page.focus_input("用户名或邮箱")
    page.desktop.type_text(demo_login)
    wait_until(lambda: page.text_of(identifier) == demo_login, 5, "the typed name to reach the identifier input")
    password = page.focus_input("密码")
    page.desktop.type_text(wrong_password)
    wait_until(lambda: len(page.text_of(password)) == len(wrong_password), 5, "the typed password to reach its input")

    page.press("登录鸣啾啾", {"push button"})
    wait_until(lambda: page.shows(expected), 10, f"the notice {expected!r}")


def good_sign_in_opens_the_signed_in_screen(page, demo_password):
    page.focus_input("密码")
    page.desktop.press_keys("ctrl+a")
    page.desktop.type_text(demo_password)
    page.press("登录鸣啾啾", {"push button"})


def service_message_for(base_url, credentials):
    """What the service itself answers to `credentials`: the text the client must show unchanged."""
    request = urllib.request.Request(base_url + "/api/v1/auth/login", data=json.dumps(credentials).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
    try:
        urllib.request.urlopen(request, timeout=5)
    except urllib.error.HTTPError as refusal:
        return json.loads(refusal.read())["error"]["message"]
    raise TestFailure("the service accepted credentials it should refuse")


# --- the signed-in screen -------------------------------------------------
# Each later screen adds its checks here; they run in order once the sign-in
# has gone through, on the screen it leads to.

def message_center_is_shown(page):
    wait_until(lambda: page.shows("消息中心"), 15, "the message center")


def a_tile_is_announced_and_opened_by_its_press_action(page):
    """A tile speaks its read state, title, source and time as one sentence;
    pressing it opens the message and the tile then says it is read."""
    def first_unread():
        return next((node for node in session.showing_nodes(page.at, page.app) if node.name.startswith("未读消息：")), None)
    tile = wait_until(first_unread, 10, "an unread message tile")
    check("，来自" in tile.name, f"the tile does not say where it came from: {tile.name!r}")
    title = tile.name.removeprefix("未读消息：").split("，来自")[0]
    session.action_named(tile, "Press")
    wait_until(lambda: page.shows(title), 10, f"the message {title!r} to open")
    wait_until(lambda: any(node.name.startswith("已读消息：" + title) for node in session.showing_nodes(page.at, page.app)),
               10, "the opened tile to be announced as read")
    page.desktop.press_keys("Escape")
    wait_until(lambda: not page.shows(title), 5, "Escape to close the message")


def authorization_link(page, state, extra=""):
    return ("mingjiujiu://authorize?client_id=" + page.desktop.demo["application"]["client_id"]
            + "&redirect_uri=demoapp%3A%2F%2Fcallback&state=" + state
            + "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256" + extra)


def every_shown_control_has_a_name(page):
    nameless = [session.describe(node) for node in session.showing_nodes(page.at, page.app)
                if node.getRoleName() in TEXT_ROLES | INPUT_ROLES | BUTTON_ROLES and not node.name.strip()]
    check(not nameless, f"nodes without a name: {nameless}")


def quick_account_page_creates_an_account(page):
    """A quick_create link: the password is typed into its named input and the
    account is made; the test desktop has no handler for the application's
    scheme, so the page keeps the result with the link to copy."""
    page.desktop.open_link(authorization_link(page, "a11y-quick", "&mode=quick_create&username=a11y.friend"))
    page.node("确认登录名并设置密码", TEXT_ROLES, timeout=15)
    page.node("a11y.friend", TEXT_ROLES, timeout=2)
    every_shown_control_has_a_name(page)
    page.focus_input("鸣啾啾密码")
    page.desktop.type_text("a11y password")
    page.press("继续并返回应用", {"push button"})
    page.node("账号已准备好", TEXT_ROLES, timeout=10)
    page.node("已创建啾啾号并准备返回应用。", TEXT_ROLES, timeout=2)
    page.press("复制返回链接", {"push button"})
    wait_until(lambda: page.shows("返回链接已复制"), 5, "the copy notice")


def consent_page_approves_and_offers_the_return_link(page):
    """A new request replaces the quick account page with the consent page;
    approving cannot open the application here, so the return link follows,
    and 完成 leads back to the message center."""
    page.desktop.open_link(authorization_link(page, "a11y-consent"))
    application = page.desktop.demo["application"]["name"]
    page.node(application + " 想使用鸣啾啾登录", TEXT_ROLES, timeout=15)
    page.node(page.desktop.demo["account"]["account"], TEXT_ROLES, timeout=2)
    every_shown_control_has_a_name(page)
    page.node("拒绝", {"push button"}, timeout=2)
    page.press("同意并返回应用", {"push button"})
    page.node("已完成授权", TEXT_ROLES, timeout=10)
    page.press("完成", {"push button"})
    message_center_is_shown(page)


def launch_at_login_switch_answers_the_bus_and_the_keyboard(page):
    """The account page's switch for starting with the session: named, its
    state spoken, switched on by its press action and off by Space, and the
    desktop's autostart entry following each time."""
    page.press("我的啾啾号", BUTTON_ROLES | {"list item", "menu item"})
    switch = page.node("开机时自动启动", BUTTON_ROLES)
    entry = os.path.join(page.desktop.work, "config", "autostart", "com.mingjiujiu.Tovana.desktop")
    check(not page.checked(switch) and not os.path.exists(entry), "starting with the session is on before anyone switched it on")
    session.action_named(switch, "Press")
    wait_until(lambda: page.checked(switch) and os.path.exists(entry), 10, "the switch and the autostart entry to be on")
    with open(entry, encoding="utf-8") as file:
        check(f'Exec="{page.desktop.client}" --background' in file.read(), "the autostart entry does not start this client in the background")
    session.action_named(switch, "SetFocus")
    wait_until(lambda: page.focused(switch), 5, "the switch to take the focus")
    page.desktop.press_keys("space")
    wait_until(lambda: not page.checked(switch) and not os.path.exists(entry), 10, "Space to switch it off and remove the entry")


SIGNED_IN_CHECKS = [message_center_is_shown, a_tile_is_announced_and_opened_by_its_press_action,
                    quick_account_page_creates_an_account, consent_page_approves_and_offers_the_return_link,
                    launch_at_login_switch_answers_the_bus_and_the_keyboard]


def run(arguments):
    with session.Desktop(TIME_BUDGET) as desktop:
        try:
            desktop.start_display()
            desktop.start_session_bus()
            desktop.start_accessibility_bus()
            desktop.start_keyring()
            desktop.start_service(arguments.service)
            desktop.start_client(arguments.client)
            at = session.connect_accessibility(desktop)
            # Generous: a sanitizer build starting beside other tests takes more than 20 s to register.
            page = SignInPage(at, session.application(at, "tovana", 60), desktop)
            account = desktop.demo["account"]

            every_spoken_node_has_a_name(page)
            mode_options_expose_and_follow_the_mode(page)
            tab_walks_the_form_in_reading_order(page)
            refused_sign_in_shows_the_service_message(page, account["username"], desktop.service_base_url)
            good_sign_in_opens_the_signed_in_screen(page, account["password"])
            for signed_in_check in SIGNED_IN_CHECKS:
                signed_in_check(page)
        except (TestFailure, session.Deadline) as failure:
            desktop.failed = True
            print(f"FAIL: {failure}", file=sys.stderr)
            traceback.print_tb(failure.__traceback__, file=sys.stderr)
            print("--- client output ---\n" + desktop.log("client")[-3000:], file=sys.stderr)
            return 1
    print("PASS: the sign-in page, the message center and the authorization pages work through the accessibility bus")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, help="the tovana executable")
    parser.add_argument("--service", required=True, help="the tovana-service executable")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
