/*
 * Shows the two authorization pages in a real window, backed by a scripted service and fake
 * clipboard and URL launcher, and checks what is drawn, announced and sent. A test scripts its
 * answers first; showPage then parses a link, fills the shared services and loads the QML, and
 * clicks, keys or calls on the page's state object take it further. driveConsent and driveQuick
 * bundle that path up to a given Step, so data rows can name a state and a size. The fixture and
 * the view last for one test row, while the clipboard and launcher fakes live on and are put back
 * in init. A QML warning raised along the way fails the row in cleanup.
 */
#include "services/appservices.h"
#include "authorization/authorizationrequest.h"
#include "authorization_pages/authorizationpagestate.h"
#include "authorization_pages/quickaccountpagestate.h"
#include "controls/transientnotice.h"
#include "screenview.h"
#include "noticeprobe.h"
#include "qmlwarnings.h"
#include "signedinfixture.h"

#include <QAccessible>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML module has to be imported by name, or the linker may drop it and the
// engine would not find its types.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

namespace
{
// The state value s1 matters beyond parsing: the refusal test expects it back in the URL the page
// opens after a denial.
const QString consentLink = u"mingjiujiu://authorize?client_id=demo&redirect_uri=demoapp://cb&state=s1&code_challenge=c&code_challenge_method=S256"_s;
// Appended to the consent link, so both pages are asked about the same client. The test without an
// email builds its own link from consentLink for the same reason.
const QString quickLink = consentLink + u"&mode=quick_create&username=amy.lee&email=amy@example.com"_s;
const QString applicationPath = u"/oauth/v1/applications/demo"_s;
// The service hands this out on success. Tests then look for it unchanged, both in the launcher
// and on the clipboard.
const QString redirectTo = u"demoapp://cb?code=k1&state=s1"_s;

// QQuickItem::isVisible already takes hidden ancestors into account, and the window check leaves
// out items that are not in a scene. Opacity is not considered, so a fully transparent item still
// counts as visible.
bool effectivelyVisible(const QQuickItem *item)
{
    return item->isVisible() && item->window();
}
}

// How far a page is driven before it is looked at.
enum class Step { Loading, LookupFails, Ready, Busy, ReturnLink, FieldError, Created, Verified };
// Lets Step travel through QTest::addColumn and QFETCH as a column type.
Q_DECLARE_METATYPE(Step)

using Texts = QMap<QString, QString>;

// The consent page and the quick account page as drawn: the texts and the
// layout of every state at the widest and the narrowest window, the keyboard
// path through them, and what they hand to the notice, the clipboard and the root.
class AuthorizationPagesViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInFixture> m_fixture;
    // The fakes and the services are declared ahead of the view, so they outlive it on
    // destruction; the page works with raw pointers to them.
    FakeClipboard m_clipboard;
    // showPage fills this again for every page, because the api pointer belongs to a fixture that
    // lasts for just one test row.
    AppServices m_services;
    FakeUrlLauncher m_launcher;
    std::unique_ptr<QQuickView> m_view;

    // Needs a successful showPage first, as there is no view before it. The lookup helpers below
    // rest on this too.
    QQuickItem *page() const { return m_view->rootObject(); }

    // The item with this object name that is shown, when one is.
    QQuickItem *shown(const QString &name) const
    {
        // Several items may carry the same name, for example in views that are swapped in and out,
        // so the search goes on past hidden ones instead of stopping at the first match.
        for (QQuickItem *item : page()->findChildren<QQuickItem *>(name)) {
            if (effectivelyVisible(item)) {
                return item;
            }
        }
        return nullptr;
    }

    // An item that has a "value" property is read through it, otherwise through "text". A missing
    // item yields a marker with its name rather than an empty string, so a failed comparison tells
    // which item was not there.
    QString textOf(const QString &name) const
    {
        QQuickItem *item = shown(name);
        return item ? item->property(item->property("value").isValid() ? "value" : "text").toString() : u"<not shown: %1>"_s.arg(name);
    }

    // Answers the application lookup as given and the account lookup with 1234567890, the number
    // the consent page is expected to show. Call it before showPage, so the answers are in place
    // when the page asks.
    void scriptLookups(const FakeService::Answer &application)
    {
        m_fixture->service.script("GET", applicationPath, application);
        m_fixture->service.script("GET", u"/api/v1/me"_s, FakeService::json(200, {{u"data"_s, QJsonObject{{u"account"_s, u"1234567890"_s}}}}));
    }

    // Callers can pass their own object to leave fields out, as the test for an application
    // without a name does.
    static FakeService::Answer demoApplication(const QJsonObject &application = {{u"name"_s, u"演示应用"_s}, {u"description"_s, u"同步你的提醒"_s}})
    {
        return FakeService::json(200, {{u"data"_s, application}});
    }

    // Returns false when the link does not parse or the screen does not come up, so callers wrap
    // it in QVERIFY. A true result does not mean the lookup is answered; tests still wait for the
    // view they need.
    bool showPage(bool quick, QSize size, const QString &link = {})
    {
        // An explicit link wins; without one, the kind of page picks the default link.
        const auto request = AuthorizationRequest::tryParse(QUrl(!link.isEmpty() ? link : quick ? quickLink : consentLink));
        if (!request) {
            return false;
        }
        // Must be complete before showScreen, which passes the page a pointer to this object along
        // with the request.
        m_services.api = m_fixture->api.get();
        m_services.clipboard = &m_clipboard;
        m_services.urlLauncher = &m_launcher;
        m_view = showScreen(quick ? u"authorization_pages/QuickAccountPage.qml"_s : u"authorization_pages/AuthorizationPage.qml"_s, size,
                            {{u"services"_s, QVariant::fromValue(&m_services)}, {u"request"_s, QVariant::fromValue(*request)}});
        return m_view != nullptr;
    }

    // Tests use the state objects to wait for a view, or to set a password without typing it.
    AuthorizationPageState *consentState() const { return page()->findChild<AuthorizationPageState *>(); }
    QuickAccountPageState *quickState() const { return page()->findChild<QuickAccountPageState *>(); }

    // Layouts place their items when polished, which the window would do only
    // before its next frame; a state change just now may not be laid out yet.
    void settle() const
    {
        // Polishing one layout can resize another that the same sweep has already gone by, so a
        // single pass may leave stale positions. Three passes let such changes work through nested
        // layouts.
        for (int pass = 0; pass < 3; ++pass) {
            for (QQuickItem *item : page()->findChildren<QQuickItem *>()) {
                item->ensurePolished();
            }
        }
    }

    // Sends a real mouse event to the middle of the item, so the click lands on whatever is on top
    // there. When the item is missing, QVERIFY2 leaves just this helper: the test is marked as
    // failed, but the caller runs on.
    void click(const QString &name) const
    {
        // The click point is computed from the geometry, so pending layout has to be done before
        // it is read.
        settle();
        QQuickItem *item = shown(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, geometryIn(item, page()).center().toPoint());
    }

    void press(Qt::Key key) const { QTest::keyClick(m_view.get(), key); }

    // Keys go to the window one by one and reach the control that has the focus, so focus the
    // field first. Plain ASCII only, since each char is sent as a key of its own.
    void type(const char *text) const
    {
        for (const char *key = text; *key; ++key) {
            QTest::keyClick(m_view.get(), *key);
        }
    }

    // The key of the focused control; the eye button, which has none, by its tooltip.
    [[nodiscard]] QString focusedName() const
    {
        QQuickItem *focused = m_view->activeFocusItem();
        // This check has to come before the climb below. Otherwise the nameless eye button would
        // be reported under the name of the field it sits in.
        if (focused && focused->objectName().isEmpty() && focused->inherits("QQuickAbstractButton")) {
            return focused->property("toolTip").toString();
        }
        // The password's input sits inside the field that carries the key.
        while (focused && focused->objectName().isEmpty()) {
            // Climbs to the nearest named ancestor; with none, the result is an empty string.
            focused = focused->parentItem();
        }
        return focused ? focused->objectName() : QString();
    }

    // Scripts the service for `step` and brings the page there.
    void driveConsent(Step step, QSize size)
    {
        // Failure and loading get answers of their own, and every later step needs a successful
        // lookup. The held answer keeps the page waiting, so the loading view stays up while it is
        // examined.
        scriptLookups(step == Step::LookupFails   ? FakeService::error(404, u"应用未登记此回调地址"_s)
                          : step == Step::Loading ? FakeService::Answer{200, {}, true}
                                                  : demoApplication());
        FakeService::Answer authorization = FakeService::json(200, {{u"data"_s, QJsonObject{{u"redirect_to"_s, redirectTo}}}});
        // Holding the answer freezes the page between click and result, which is the state a Busy
        // row looks at.
        authorization.held = step == Step::Busy;
        m_fixture->service.script("POST", u"/api/v1/oauth/authorize"_s, authorization);
        // The link for copying is offered when the client application could not be opened, so the
        // launcher has to refuse for ReturnLink to be reached.
        m_launcher.outcome = FakeUrlLauncher::Outcome::Refuses;
        QVERIFY(showPage(false, size));
        if (step == Step::Loading) {
            // Loading brings no change of view to wait for. The arrival of the request shows that
            // the page has really started its lookup.
            QTRY_COMPARE(m_fixture->service.requestsTo(applicationPath).size(), 1);
            return;
        }
        // Waits for the end of Loading rather than for a given view, so it serves both the failed
        // and the successful lookup. Steps that belong to the quick page alone, such as Created,
        // would stop here at the decision view.
        QTRY_VERIFY(consentState()->view() != AuthorizationPageState::View::Loading);
        if (step == Step::Busy || step == Step::ReturnLink) {
            click(u"approve-authorization"_s);
            QTRY_COMPARE(m_fixture->service.requestsTo(u"/api/v1/oauth/authorize"_s).size(), 1);
        }
        if (step == Step::ReturnLink) {
            QTRY_COMPARE(consentState()->view(), AuthorizationPageState::View::ReturnLink);
        }
    }

    void driveQuick(Step step, QSize size)
    {
        m_fixture->service.script("GET", applicationPath,
                                  step == Step::LookupFails   ? FakeService::error(404, u"应用未登记此回调地址"_s)
                                      : step == Step::Loading ? FakeService::Answer{200, {}, true}
                                                              : demoApplication());
        QJsonObject result{{u"redirect_to"_s, redirectTo}, {u"account"_s, u"2087654321"_s}};
        // The flag is all that separates Created from Verified. Without it, the page is expected
        // to say that an existing account was verified.
        if (step == Step::Created) {
            result.insert(u"created"_s, true);
        }
        FakeService::Answer answer = FakeService::json(200, {{u"data"_s, result}});
        answer.held = step == Step::Busy;
        m_fixture->service.script("POST", u"/oauth/v1/quick-account"_s, answer);
        // As on the consent page, a refusing launcher leaves the result view with a link to copy.
        m_launcher.outcome = FakeUrlLauncher::Outcome::Refuses;
        QVERIFY(showPage(true, size));
        if (step == Step::Loading) {
            QTRY_COMPARE(m_fixture->service.requestsTo(applicationPath).size(), 1);
            return;
        }
        QTRY_VERIFY(quickState()->view() != QuickAccountPageState::View::Loading);
        if (step == Step::FieldError) {
            // Seven characters, one short of the minimum of eight, so the submit ends in a field
            // error. The value goes in through the state, which needs no focus or active window.
            quickState()->setPassword(u"1234567"_s);
            click(u"submit-quick-account"_s);
            QTRY_VERIFY(!quickState()->passwordError().isEmpty());
        }
        if (step == Step::Busy || step == Step::Created || step == Step::Verified) {
            // Exactly eight characters, the shortest password that passes the check.
            quickState()->setPassword(u"12345678"_s);
            click(u"submit-quick-account"_s);
            // Makes sure the click got as far as the service; for Busy this is the last wait
            // before the page is examined.
            QTRY_COMPARE(m_fixture->service.requestsTo(u"/oauth/v1/quick-account"_s).size(), 1);
        }
        if (step == Step::Created || step == Step::Verified) {
            QTRY_COMPARE(quickState()->view(), QuickAccountPageState::View::Result);
        }
    }

    // Saves the window when TOVANA_SCREENSHOT_DIR names a folder, to look at by eye.
    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("TOVANA_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        QTest::qWait(400); // let the cross-fades and spinners settle
        QDir().mkpath(folder);
        // A picture that cannot be saved fails the test, so a folder that cannot be written does
        // not pass unnoticed.
        QVERIFY(m_view->grabWindow().save(folder + u'/' + name + u".png"_s));
    }

private Q_SLOTS:
    // Runs once before any page is loaded, so warnings from the first page on are collected.
    void initTestCase() { QmlWarnings::capture(); }

    void init()
    {
        // Warnings, clipboard texts and opened URLs would otherwise carry over from the row
        // before, and so would a launcher set to refuse.
        QmlWarnings::clear();
        m_fixture = std::make_unique<SignedInFixture>();
        m_clipboard.texts.clear();
        m_launcher.opened.clear();
        m_launcher.outcome = FakeUrlLauncher::Outcome::Opens;
    }

    void cleanup()
    {
        // The view goes first because its page still points at the fixture's api. The warnings are
        // checked last, so those raised while the page is torn down count as well.
        m_view.reset();
        m_fixture.reset();
        QVERIFY2(QmlWarnings::collected().isEmpty(), qPrintable(QmlWarnings::collected().join(u'\n')));
    }

    void everyStateFitsAndSaysItsTexts_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Texts>("texts");
        // The button row shown, and the share of its first button; none when empty.
        QTest::addColumn<QString>("buttons");
        // Stays 0 in rows without buttons, where it is not read.
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("busy");

        const Texts consentDecision{{u"application-name"_s, u"演示应用"_s},
                                    {u"page-heading"_s, u"演示应用 想使用鸣啾啾登录"_s},
                                    {u"application-description"_s, u"同步你的提醒"_s},
                                    {u"authorization-account"_s, u"1234567890"_s}};
        // Starts as a copy, so the rows also check that the application, its description and the
        // account stay on screen after the approval.
        Texts consentReturn = consentDecision;
        consentReturn.insert(u"page-heading"_s, u"已完成授权"_s);
        consentReturn.insert(u"return-link-text"_s, u"未能自动打开 演示应用。你可以复制返回链接，粘贴到该应用中继续。"_s);
        const Texts quickForm{{u"application-name"_s, u"演示应用"_s},
                              {u"page-heading"_s, u"确认登录名并设置密码"_s},
                              {u"page-explanation"_s, u"用户名存在时将验证密码并登录；不存在时会自动创建账号。"_s},
                              {u"quick-account-username"_s, u"amy.lee"_s},
                              {u"quick-account-email"_s, u"amy@example.com"_s}};
        // The rejected password must stay in the field, so it can be corrected instead of typed
        // again.
        Texts quickFieldError = quickForm;
        quickFieldError.insert(u"quick-account-password"_s, u"1234567"_s);
        const Texts quickResult{{u"application-name"_s, u"演示应用"_s},       {u"page-heading"_s, u"账号已准备好"_s},
                                {u"quick-account-username"_s, u"amy.lee"_s},  {u"quick-account-email"_s, u"amy@example.com"_s},
                                {u"quick-account-number"_s, u"2087654321"_s}, {u"return-link-text"_s, u"未能自动打开 演示应用，可复制返回链接继续。"_s}};
        // Created and verified results differ in the explanation alone.
        Texts created = quickResult;
        created.insert(u"page-explanation"_s, u"已创建啾啾号并准备返回应用。"_s);
        Texts verified = quickResult;
        verified.insert(u"page-explanation"_s, u"已验证账号并准备返回应用。"_s);

        struct Row {
            const char *name;
            bool quick;
            Step step;
            Texts texts;
            QString buttons;
            double share;
            bool busy;
        };
        // Twelve states, each at two sizes, make 24 rows. An empty text map means no texts are
        // compared for that state; the checks on items and layout still apply.
        const QList<Row> rows{
            {"consent loading", false, Step::Loading, {}, {}, 0, false},
            {"consent error", false, Step::LookupFails, {{u"page-heading"_s, u"授权请求无效"_s}, {u"error-detail"_s, u"应用未登记此回调地址"_s}}, {}, 0, false},
            {"consent decision", false, Step::Ready, consentDecision, u"decision-buttons"_s, 1.0 / 3, false},
            {"consent busy", false, Step::Busy, consentDecision, u"decision-buttons"_s, 1.0 / 3, true},
            {"consent return link", false, Step::ReturnLink, consentReturn, u"return-link-buttons"_s, 0.5, false},
            {"quick loading", true, Step::Loading, {}, {}, 0, false},
            {"quick error", true, Step::LookupFails, {{u"page-heading"_s, u"快速创建请求无效"_s}}, {}, 0, false},
            {"quick form", true, Step::Ready, quickForm, u"form-buttons"_s, 1.0 / 3, false},
            {"quick field error", true, Step::FieldError, quickFieldError, u"form-buttons"_s, 1.0 / 3, false},
            {"quick busy", true, Step::Busy, quickForm, u"form-buttons"_s, 1.0 / 3, true},
            {"quick created", true, Step::Created, created, {}, 0, false},
            {"quick verified", true, Step::Verified, verified, {}, 0, false},
        };
        for (const Row &row : rows) {
            for (const QSize size : {QSize(1280, 760), QSize(360, 640)}) {
                // The values must follow the order of the addColumn calls above. The tag also
                // becomes the name of the screenshot, with hyphens for spaces, as in
                // consent-busy-360x640.
                QTest::addRow("%s %dx%d", row.name, size.width(), size.height())
                    << row.quick << row.step << size << row.texts << row.buttons << row.share << row.busy;
            }
        }
    }

    void everyStateFitsAndSaysItsTexts()
    {
        QFETCH(bool, quick);
        QFETCH(Step, step);
        QFETCH(QSize, size);
        QFETCH(Texts, texts);
        QFETCH(QString, buttons);
        QFETCH(double, share);
        QFETCH(bool, busy);

        quick ? driveQuick(step, size) : driveConsent(step, size);
        // A failed check inside a driver returns from the driver alone. Without this stop, the
        // test would go on to read a page that may not exist.
        if (QTest::currentTestFailed()) {
            return;
        }
        settle();
        // Compares the texts that the row lists; other texts on the page are not reported here.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QCOMPARE(textOf(it.key()), it.value());
        }
        // These comparisons work both ways: the item must be there in its own state and gone in
        // every other, so a view left over from an earlier state is caught.
        QCOMPARE(shown(u"loading"_s) != nullptr, step == Step::Loading);
        QCOMPARE(shown(u"back-to-client"_s) != nullptr, step == Step::LookupFails);
        QCOMPARE(shown(u"error-detail"_s) != nullptr, step == Step::LookupFails && !quick);
        if (step == Step::FieldError) {
            QCOMPARE(shown(u"quick-account-password"_s)->property("errorText").toString(), u"密码至少 8 位"_s);
        }
        QCOMPARE(shown(u"copy-return-link"_s) != nullptr, step == Step::ReturnLink || step == Step::Created || step == Step::Verified);

        // The card: at most 560 wide, centred, clear of the window's edges.
        QQuickItem *card = shown(u"requestCard"_s);
        QVERIFY(card);
        const QRectF cardArea = geometryIn(card, page());
        QVERIFY2(cardArea.width() <= 560, qPrintable(QString::number(cardArea.width())));
        QVERIFY(cardArea.left() >= 16);
        QVERIFY(cardArea.right() <= size.width() - 16);
        // The gaps left and right may differ by one pixel, which leaves room for rounding when the
        // spare width is odd.
        QVERIFY(qAbs(cardArea.left() - (size.width() - cardArea.right())) <= 1);
        // At 1280 the card takes its full 560, being less than 1248. At 360 it takes 360 - 32 =
        // 328, which leaves 16 on each side.
        QCOMPARE(cardArea.width(), qMin(560.0, size.width() - 32.0));

        if (!buttons.isEmpty()) {
            QQuickItem *row = shown(buttons);
            QVERIFY(row);
            // The row must hold exactly two items, the left one first; any helper item added to it
            // would break this count.
            const QList<QQuickItem *> pair = row->childItems();
            QCOMPARE(pair.size(), 2);
            const QRectF first = geometryIn(pair[0], row);
            const QRectF second = geometryIn(pair[1], row);
            // The gap of 12 comes off before the share is taken. In a row 300 wide with a share of
            // one third, the first button gets (300 - 12) / 3 = 96, and the second starts at 108
            // and fills the remaining 192.
            QVERIFY(qAbs(first.width() - (row->width() - 12) * share) <= 1);
            QCOMPARE(first.left(), 0.0);
            QCOMPARE(second.left(), first.right() + 12);
            QCOMPARE(second.right(), row->width());
            for (QQuickItem *button : pair) {
                QCOMPARE(button->isEnabled(), !busy);
                // Busy, the pair reads as one row at work: neither looks switched off.
                QVERIFY(!button->property("faded").toBool());
            }
            // The spinner is looked for in the second button, the main action of the pair. It must
            // exist even when idle, and show just while busy.
            QQuickItem *spinner = pair[1]->findChild<QQuickItem *>(u"buttonSpinner"_s);
            QVERIFY(spinner);
            QCOMPARE(spinner->isVisible(), busy);
        }

        // Nothing sticks out sideways: each text and button inside the card's
        // inner width, and each label inside its button.
        const qreal inset = card->property("leftPadding").toReal();
        // The left padding is applied to both sides, so this takes the card to be padded evenly.
        const QRectF inner = cardArea.adjusted(inset, 0, -inset, 0);
        for (QQuickItem *item : card->findChildren<QQuickItem *>()) {
            // Items without width, such as empty texts, draw nothing that could stick out.
            if (!effectivelyVisible(item) || item->width() <= 0) {
                continue;
            }
            const bool isText = item->inherits("QQuickText");
            const bool isButton = item->inherits("QQuickAbstractButton");
            if (!isText && !isButton) {
                continue;
            }
            const QRectF area = geometryIn(item, page());
            const QString what = u"%1 \"%2\" at %3..%4 of %5..%6"_s.arg(QString::fromLatin1(item->metaObject()->className()), item->property("text").toString())
                                     .arg(area.left())
                                     .arg(area.right())
                                     .arg(inner.left())
                                     .arg(inner.right());
            // Half a pixel of slack allows for fractional positions.
            QVERIFY2(area.left() >= inner.left() - 0.5 && area.right() <= inner.right() + 0.5, qPrintable(what));
            // Text that neither wraps (0 is NoWrap) nor elides can paint beyond its own item, so
            // the item's box alone proves nothing and the painted width is compared too.
            if (isText && item->property("wrapMode").toInt() == 0 && item->property("elide").toInt() == Qt::ElideNone) {
                QVERIFY2(item->property("contentWidth").toReal() <= item->width() + 0.5, qPrintable(what));
            }
            if (isButton) {
                // A button may sit well inside the card while its label is wider than the room
                // between its paddings, so the content is measured on its own.
                const qreal needed = item->property("implicitContentWidth").toReal();
                QVERIFY2(needed <= item->property("availableWidth").toReal() + 0.5, qPrintable(what));
            }
        }
        saveScreenshot(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void enterInThePasswordSubmits()
    {
        m_fixture->service.script("GET", applicationPath, demoApplication());
        m_fixture->service.script("POST", u"/oauth/v1/quick-account"_s,
                                  FakeService::json(200, {{u"data"_s, QJsonObject{{u"redirect_to"_s, redirectTo}, {u"account"_s, u"2087654321"_s}}}}));
        QVERIFY(showPage(true, QSize(1280, 760)));
        // Focus and key handling depend on an active window, so this comes before the first look
        // at the focus.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));

        // The form opens in the password.
        QTRY_COMPARE(focusedName(), u"quick-account-password"_s);
        // Five characters, too few to be accepted.
        type("short");
        press(Qt::Key_Return);
        // Compared at once, without waiting: the length check answers within the key press, before
        // anything is sent.
        QCOMPARE(quickState()->passwordError(), u"密码至少 8 位"_s);
        QCOMPARE(m_fixture->service.requestsTo(u"/oauth/v1/quick-account"_s).size(), 0);

        // Adds to what is already there, giving "short word" with ten characters. This shows that
        // the focus and the text survived the error, and that a space is accepted in a password.
        type(" word");
        QCOMPARE(quickState()->password(), u"short word"_s);
        // Key_Enter is the keypad key, while the first attempt used Key_Return; both have to
        // submit.
        press(Qt::Key_Enter);
        QTRY_COMPARE(m_fixture->service.requestsTo(u"/oauth/v1/quick-account"_s).size(), 1);
        QVERIFY(m_fixture->service.requestsTo(u"/oauth/v1/quick-account"_s).constFirst().body.contains(R"("password":"short word")"));
        // The launcher accepts by default here, so success is seen in the opened URL rather than
        // in a link to copy.
        QTRY_COMPARE(m_launcher.opened, QList<QUrl>{QUrl(redirectTo)});
    }

    void tabReachesEveryControlAndEnterPresses_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("route");

        // The order is the expected order of focus, ending in the main action that the test then
        // presses. The eye button appears under its tooltip, as focusedName reports it.
        QTest::addRow("consent") << false << QStringList{u"deny-authorization"_s, u"approve-authorization"_s} << u"/api/v1/oauth/authorize"_s;
        // From the password on: the eye button, then the two actions.
        QTest::addRow("quick account") << true << QStringList{u"quick-account-password"_s, u"显示密码"_s, u"cancel-quick-account"_s, u"submit-quick-account"_s}
                                       << u"/oauth/v1/quick-account"_s;
    }

    void tabReachesEveryControlAndEnterPresses()
    {
        QFETCH(bool, quick);
        QFETCH(QStringList, order);
        QFETCH(QString, route);

        scriptLookups(demoApplication());
        // The answer is held, so the page is still busy when the last line looks.
        m_fixture->service.script("POST", route, FakeService::Answer{200, {}, true});
        QVERIFY(showPage(quick, QSize(360, 640)));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        if (quick) {
            // The quick page puts the focus in the password by itself. The password is set through
            // the state, so the final submit passes the length check.
            QTRY_COMPARE(focusedName(), order.constFirst());
            quickState()->setPassword(u"12345678"_s);
        } else {
            QTRY_VERIFY(shown(u"approve-authorization"_s));
        }

        QStringList reached;
        // Takes at most eight looks, so a focus chain that goes round without reaching everything
        // ends in a failed comparison instead of an endless loop. Names outside the list are
        // tabbed over without failing.
        for (int i = 0; i < 8 && reached.size() < order.size(); ++i) {
            const QString name = focusedName();
            if (order.contains(name) && !reached.contains(name)) {
                reached.append(name);
            }
            // No Tab after the last control, so the focus rests on the main action for the key
            // press that follows.
            if (reached.size() < order.size()) {
                press(Qt::Key_Tab);
            }
        }
        QCOMPARE(reached, order);
        QCOMPARE(focusedName(), order.constLast());

        // The main action, pressed from the keyboard.
        press(Qt::Key_Return);
        QTRY_COMPARE(m_fixture->service.requestsTo(route).size(), 1);
        QVERIFY(quick ? quickState()->isBusy() : consentState()->isBusy());
    }

    // No answer for the authorize route is scripted, because a denial is settled on the page: it
    // builds the error URL itself and adds the state from the request.
    void spacePressesTheFocusedButton()
    {
        scriptLookups(demoApplication());
        m_launcher.outcome = FakeUrlLauncher::Outcome::Refuses;
        QVERIFY(showPage(false, QSize(1280, 760)));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTRY_VERIFY(shown(u"deny-authorization"_s));
        // The Tab reason gives the button the focus as if reached by keyboard.
        shown(u"deny-authorization"_s)->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QTRY_COMPARE(consentState()->view(), AuthorizationPageState::View::ReturnLink);
        // The fake launcher records the URL even though it refuses to open it.
        QCOMPARE(m_launcher.opened.size(), 1);
        QCOMPARE(m_launcher.opened.constFirst().toString(), u"demoapp://cb?error=access_denied&state=s1"_s);
    }

    // Walks the accessibility tree as a screen reader would meet it, and expects an exact list of
    // names, so a control without a label and an unexpected extra one both fail.
    void everyControlIsAnnouncedByItsLabel()
    {
        scriptLookups(demoApplication());
        QVERIFY(showPage(true, QSize(1280, 760)));
        QTRY_COMPARE(quickState()->view(), QuickAccountPageState::View::Form);

        QStringList names;
        // The list works as a queue: each node is taken from the front and its children are added
        // at the back, before the node itself is judged. Children of a skipped node are therefore
        // still visited.
        QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(m_view.get())};
        QVERIFY(pending.constFirst());
        while (!pending.isEmpty()) {
            QAccessibleInterface *node = pending.takeFirst();
            for (int i = 0; i < node->childCount(); ++i) {
                pending.append(node->child(i));
            }
            const QAccessible::Role role = node->role();
            if (node->state().invisible || (role != QAccessible::Button && role != QAccessible::EditableText)) {
                continue;
            }
            const QString name = node->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), node->object()->metaObject()->className());
            names.append(name);
        }
        // Sorting makes the result independent of the order of the walk. The expected names stand
        // in the same code unit order, so a new control has to be entered at its sorted place.
        names.sort();
        QCOMPARE(names, (QStringList{u"取消"_s, u"显示密码"_s, u"继续并返回应用"_s, u"鸣啾啾密码"_s}));

        QQuickItem *field = shown(u"quick-account-password"_s);
        QCOMPARE(field->property("masked").toBool(), true);
        // Toggled through the state; the field must follow with both its masking and the label of
        // the eye button.
        quickState()->togglePasswordVisible();
        QCOMPARE(field->property("trailingToolTip").toString(), u"隐藏密码"_s);
        QCOMPARE(field->property("masked").toBool(), false);
    }

    void aRequestWithoutEmailShowsNoEmailRow()
    {
        // The answer has no name at all and an empty description, which sets up the fallback name
        // checked at the end.
        m_fixture->service.script("GET", applicationPath, demoApplication({{u"description"_s, u""_s}}));
        QVERIFY(showPage(true, QSize(360, 640), consentLink + u"&mode=quick_create&username=amy.lee"_s));
        QTRY_COMPARE(quickState()->view(), QuickAccountPageState::View::Form);
        QCOMPARE(textOf(u"quick-account-username"_s), u"amy.lee"_s);
        QVERIFY(!shown(u"quick-account-email"_s));
        // Nameless applications are named for what they are.
        QCOMPARE(textOf(u"application-name"_s), u"第三方应用"_s);
    }

    void noticesAndTheEndReachTheWindowAndTheRoot_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addRow("consent") << false;
        QTest::addRow("quick account") << true;
    }

    void noticesAndTheEndReachTheWindowAndTheRoot()
    {
        QFETCH(bool, quick);

        scriptLookups(demoApplication());
        const QString route = quick ? u"/oauth/v1/quick-account"_s : u"/api/v1/oauth/authorize"_s;
        // Two answers for one route, used in turn: the first submit is refused with 409, the
        // second succeeds.
        m_fixture->service.script("POST", route, FakeService::error(409, u"密码与已有账号不符"_s));
        m_fixture->service.script("POST", route,
                                  FakeService::json(200, {{u"data"_s, QJsonObject{{u"redirect_to"_s, redirectTo}, {u"account"_s, u"2087654321"_s}}}}));
        m_launcher.outcome = FakeUrlLauncher::Outcome::Refuses;
        QVERIFY(showPage(quick, QSize(1280, 760)));
        // A QML singleton exists once per engine, so it has to be fetched from the engine of this
        // view, after showPage has made it.
        auto *notice = m_view->engine()->singletonInstance<TransientNotice *>(qmlTypeId("Tovana", 1, 0, "TransientNotice"));
        QVERIFY(notice);
        const QString submit = quick ? u"submit-quick-account"_s : u"approve-authorization"_s;
        QTRY_VERIFY(shown(submit));
        if (quick) {
            quickState()->setPassword(u"12345678"_s);
        }

        click(submit);
        QTRY_VERIFY(notice->isShown());
        QCOMPARE(notice->text(), u"密码与已有账号不符"_s);
        QVERIFY(notice->isError());

        // Clicked again with nothing entered anew: after a refusal the page must be ready for
        // another try with the same password.
        click(submit);
        QTRY_VERIFY(shown(u"copy-return-link"_s));
        click(u"copy-return-link"_s);
        QTRY_COMPARE(m_clipboard.texts, QStringList{redirectTo});
        // Waits for the text, since the notice of the refusal may still be up and being shown
        // would prove nothing about the new one.
        QTRY_COMPARE(notice->text(), u"返回链接已复制"_s);
        QVERIFY(!notice->isError());

        // Both pages offer the way back to the client beside the link.
        QSignalSpy finished(page(), SIGNAL(finished()));
        click(u"finish-authorization"_s);
        QTRY_COMPARE(finished.size(), 1);
        // Still the single attempt made after the success; neither copying the link nor finishing
        // may open the URL again.
        QCOMPARE(m_launcher.opened.size(), 1);
    }

    void noticeLeavesTheControlsFree_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QSize>("size");
        // Five sizes with four states each make twenty rows. The size stays the last word of the
        // tag, because the screenshot name is cut there.
        for (const QSize size : {QSize(1280, 760), QSize(920, 640), QSize(919, 640), QSize(360, 640), QSize(360, 560)}) {
            QTest::addRow("consent decision %dx%d", size.width(), size.height()) << false << Step::Ready << size;
            QTest::addRow("consent return link %dx%d", size.width(), size.height()) << false << Step::ReturnLink << size;
            QTest::addRow("quick form %dx%d", size.width(), size.height()) << true << Step::Ready << size;
            QTest::addRow("quick result %dx%d", size.width(), size.height()) << true << Step::Created << size;
        }
    }

    // A notice about the page (a refusal, the copied link) never lies over a
    // button or field the person may want next.
    void noticeLeavesTheControlsFree()
    {
        QFETCH(bool, quick);
        QFETCH(Step, step);
        QFETCH(QSize, size);
        if (quick) {
            driveQuick(step, size);
        } else {
            driveConsent(step, size);
        }
        // The page is loaded alone, so the window gets a host for notices before one is shown.
        QVERIFY(NoticeProbe::addHost(m_view->engine(), m_view.get()));
        settle();
        NoticeProbe::notice(m_view->engine())->show(u"密码与已有账号不符"_s, true);
        QTRY_VERIFY(!NoticeProbe::shownRect(m_view.get()).isEmpty());
        // Drops the last word of the tag and puts the size back as its own part: "quick form
        // 360x560" becomes notice-quick-form-360x560.
        saveScreenshot(u"notice-%1-%2x%3"_s.arg(QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, -2).replace(u' ', u'-'))
                           .arg(size.width())
                           .arg(size.height()));
        // Placed as soon as the bar has its size, within the frame it first shows in.
        QStringList covered;
        QRectF bar;
        // The bar and the covered controls are measured afresh on every retry, because the bar may
        // still be moving into place. It has one second to end up clear of them; after that, the
        // message names what it covers.
        QTRY_VERIFY2_WITH_TIMEOUT(!(bar = NoticeProbe::shownRect(m_view.get())).isEmpty()
                                      && (covered = NoticeProbe::controlsUnder(m_view.get(), bar)).isEmpty(),
                                  qPrintable(u"covers "_s + covered.join(u", "_s)), 1000);
    }

    void backFromAnInvalidRequestEndsIt_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addRow("consent") << false;
        QTest::addRow("quick account") << true;
    }

    void backFromAnInvalidRequestEndsIt()
    {
        QFETCH(bool, quick);

        // The refusal concerns the callback address itself, which is why the last check insists
        // that nothing is opened.
        scriptLookups(FakeService::error(400, u"回调地址不符"_s));
        QVERIFY(showPage(quick, QSize(360, 640)));
        QTRY_VERIFY(shown(u"back-to-client"_s));
        // The signal is connected by its text, since page() is known here merely as a QQuickItem,
        // which has no such member in C++.
        QSignalSpy finished(page(), SIGNAL(finished()));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // A single Tab has to be enough, so the way back must come first in the focus order.
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), u"back-to-client"_s);
        press(Qt::Key_Return);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(m_launcher.opened.isEmpty());
    }
};

// The class sits in a source file and uses Q_OBJECT, so its moc code has to be included after it.
QTEST_MAIN(AuthorizationPagesViewTest)
#include "tst_authorizationpagesview.moc"
