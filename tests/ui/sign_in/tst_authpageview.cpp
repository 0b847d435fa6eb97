/*
 * Drives the sign-in page in a QQuickView against a scripted service and checks what is drawn,
 * what keys and taps do and which request goes out. Before a test or data row runs, init() builds
 * a new fixture; showPage() then points the shared AppServices at that fixture's api and loads the
 * page. From there a test reaches items by object name through find() and the form's model through
 * state(). Resizes, animations and network answers settle later, so their results are awaited with
 * the QTRY macros, while direct changes of state or properties are mostly checked at once.
 */
#include "services/appservices.h"
#include "noticeprobe.h"
#include "pendingevents.h"
#include "screenview.h"
#include "sign_in/authpagestate.h"
#include "signedinfixture.h"

#include <QAccessible>
#include <QCoroTask>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Names the module's QML plugin so that a static build links it in and the Tovana types can be
// imported by the screens loaded here.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

// The sign-in page as drawn: which brand shows at which width, the pending
// authorization notice, and the keyboard path through the form.
class AuthPageViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInFixture> m_signedOut;
    // Handed to the page by address, so it has to outlive the view. It is declared before m_view,
    // and members are destroyed in reverse order, which keeps that true even without cleanup().
    AppServices m_services;
    std::unique_ptr<QQuickView> m_view;

    // Valid only after a successful show(): m_view is null before the first one and again after
    // cleanup(), and this dereferences it unchecked.
    QQuickItem *page() const { return m_view->rootObject(); }

    // Searches the whole object tree under the root by objectName and gives null when nothing
    // matches. Tests use that null in two ways: as a failure for an item they need, and as proof
    // that an item has been unloaded.
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return page()->findChild<T *>(name);
    }

    // Looked up by type alone, with no name, so it relies on the page holding one AuthPageState;
    // with several it would return whichever is found first.
    AuthPageState *state() const { return page()->findChild<AuthPageState *>(); }

    // Loads `file` of the module into a fresh view of `size`.
    bool show(const QString &file, QSize size, const QVariantMap &properties = {})
    {
        // Replaces the view of an earlier call. The result is a bool so that the calling slot can
        // wrap it in QVERIFY and stop there; a QVERIFY in this helper would leave only the helper,
        // and the test would go on with a null view.
        m_view = showScreen(file, size, properties);
        return m_view != nullptr;
    }

    bool showPage(QSize size, bool pending = false)
    {
        // Set again on each call because init() makes a new fixture, and with it a new api object,
        // for each row. The raw pointer from the previous row is stale by then.
        m_services.api = m_signedOut->api.get();
        return show(u"sign_in/AuthPage.qml"_s, size, {{u"services"_s, QVariant::fromValue(&m_services)}, {u"hasPendingAuthorization"_s, pending}});
    }

    // Types ASCII text into the focused item, key by key.
    void type(const char *text) const
    {
        // The char form of keyClick derives the key from the character, hence ASCII only. The
        // events go to the window, which passes them to whichever item has focus, so a test has to
        // place the focus first.
        for (const char *key = text; *key; ++key) {
            QTest::keyClick(m_view.get(), *key);
        }
    }

private Q_SLOTS:
    void init() { m_signedOut = std::make_unique<SignedInFixture>(false); }

    void cleanup()
    {
        // The view goes first, since its page still points at the services and through them at the
        // fixture's api. Events left over from both are delivered last, inside this row, so they
        // do not run in the middle of the next one.
        m_view.reset();
        m_signedOut.reset();
        deliverPendingEvents();
    }

    // 920 and 919 pin the breakpoint from both sides, so moving it by a single pixel fails one of
    // the two rows.
    void brandFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");

        QTest::addRow("1280") << 1280 << true;
        QTest::addRow("920, the first wide width") << 920 << true;
        QTest::addRow("919") << 919 << false;
        QTest::addRow("360, the narrowest window") << 360 << false;
    }

    void brandFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);

        // Start on the other side of the breakpoint, so the layout has to change on resize.
        QVERIFY(showPage(QSize(wide ? 600 : 1280, 760)));
        m_view->resize(width, 760);
        // The root takes the window's new width only once the resize has been processed; measuring
        // earlier would read the starting layout.
        QTRY_COMPARE(page()->width(), qreal(width));

        const QString present = wide ? u"brandStory"_s : u"compactBrand"_s;
        const QString absent = wide ? u"compactBrand"_s : u"brandStory"_s;
        // Waits until the other brand is gone from the object tree, not merely hidden: find()
        // would still return a hidden item.
        QTRY_VERIFY(!find(absent));
        QQuickItem *brand = find(present);
        QVERIFY(brand);
        QVERIFY(brand->isVisible());
        const QRectF area = geometryIn(brand, page());
        // At 1280 the story is 1280 × 11 / 20 = 704 wide, at 920 it is 506. Below the breakpoint
        // the compact brand is a strip across the full width instead, 118 high.
        if (wide) {
            // 11 of 20 shares for the story, the form pane beside it.
            QCOMPARE(area, QRectF(0, 0, qRound(width * 11.0 / 20.0), 760));
        } else {
            QCOMPARE(area, QRectF(0, 0, width, 118));
        }
        const QRectF form = geometryIn(find(u"submitButton"_s), page());
        // The submit button stands for the form. In the wide layout it has to start right of the
        // brand, in the narrow one below it; the next check keeps it from running out of the
        // window on the right.
        QVERIFY2(wide ? form.left() >= area.right() : form.top() >= area.bottom(), "the form does not overlap the brand");
        QVERIFY(form.right() <= width);
    }

    // Crosses both inputs, so the rows show that the notice follows the pending flag alone and not
    // the mode of the form.
    void pendingAuthorizationNotice_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("registering");

        QTest::addRow("pending, signing in") << true << false;
        QTest::addRow("pending, registering") << true << true;
        QTest::addRow("none, signing in") << false << false;
        QTest::addRow("none, registering") << false << true;
    }

    void pendingAuthorizationNotice()
    {
        QFETCH(bool, pending);
        QFETCH(bool, registering);

        QVERIFY(showPage(QSize(1280, 760), pending));
        state()->setMode(registering);
        QQuickItem *notice = find(u"authorization-login-notice"_s);
        // The notice has to be in the tree in the rows without a request too; there it is hidden,
        // not absent, unlike the brands in brandFollowsWidth().
        QVERIFY(notice);
        QCOMPARE(notice->isVisible(), pending);
        if (!pending) {
            return;
        }

        // The string form is needed because page() is typed as a plain QQuickItem, which has no
        // such signal to take a member pointer from.
        QSignalSpy cancelled(page(), SIGNAL(cancelAuthorizationRequested()));
        QQuickItem *cancel = nullptr;
        for (QQuickItem *item : notice->findChildren<QQuickItem *>()) {
            // Matches on text and class together, since a label drawn inside a button can carry
            // the same text as the button itself.
            if (item->property("text").toString() == u"取消"_s && item->inherits("QQuickAbstractButton")) {
                cancel = item;
            }
        }
        QVERIFY(cancel);
        // Clicks take window coordinates. The page is the view's root item and starts at the
        // window's origin, so a point relative to the page can be used as it is.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, geometryIn(cancel, page()).center().toPoint());
        QTRY_COMPARE(cancelled.size(), 1);

        // The root drops the request; the page stays with its texts and loses only the notice.
        state()->setIdentifier(u"alice"_s);
        // The click was only checked to emit the signal. Clearing the property here plays the
        // owner's part, and the checks below then compare the identifier and the mode with what
        // they were before.
        page()->setProperty("hasPendingAuthorization", false);
        QVERIFY(!notice->isVisible());
        QCOMPARE(state()->identifier(), u"alice"_s);
        QCOMPARE(state()->registerMode(), registering);
    }

    // Shown, with the keyring's own words beneath, only while there is a problem.
    void keyringProblemIsShownWithItsCause()
    {
        QVERIFY(showPage(QSize(1280, 760)));
        QQuickItem *notice = find(u"keyring-unavailable-notice"_s);
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());

        page()->setProperty("storageProblem", u"Keyring: no keyring daemon"_s);
        QVERIFY(notice->isVisible());
        // An item can count as visible and still have no height, which would show the user
        // nothing.
        QVERIFY(notice->height() > 0);
        QStringList texts;
        // Collects the text of each descendant, with an empty string for items that have no such
        // property. The cause has to be the whole text of one item, not a part of a longer
        // sentence; the joined list goes into the failure message.
        for (QQuickItem *item : notice->findChildren<QQuickItem *>()) {
            texts.append(item->property("text").toString());
        }
        QVERIFY2(texts.contains(u"Keyring: no keyring daemon"_s), qPrintable(texts.join(u" | ")));

        page()->setProperty("storageProblem", QString());
        QVERIFY(!notice->isVisible());
    }

    void modeSwitchTapsReachTheState()
    {
        QVERIFY(showPage(QSize(1280, 760)));
        QQuickItem *modeSwitch = find(u"modeSwitch"_s);
        QVERIFY(modeSwitch);
        // The form stays centred, so the switch moves when the display name opens.
        const auto tap = [&](bool second) {
            // Measured anew for each tap. A quarter and three quarters of the width are the
            // middles of the left and right halves, which select signing in and registering.
            const QRectF area = geometryIn(modeSwitch, page());
            const QPointF point(area.left() + area.width() * (second ? 0.75 : 0.25), area.center().y());
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, point.toPoint());
        };
        QQuickItem *displayName = find(u"displayNameField"_s);
        QVERIFY(!displayName->isVisible());

        tap(true);
        QVERIFY(state()->registerMode());
        QTRY_VERIFY(displayName->isVisible());
        // Waits until the opening has finished: the field's container ends at the field's height
        // plus 14. Tapping during the movement could miss the switch, because its place is read
        // before the click is sent.
        QTRY_COMPARE(displayName->parentItem()->height(), displayName->height() + 14);
        QCOMPARE(find(u"submitButton"_s)->property("text").toString(), u"注册并获取鸣啾啾号"_s);

        tap(false);
        QVERIFY(!state()->registerMode());
        QTRY_VERIFY(!displayName->isVisible());
        QCOMPARE(find(u"submitButton"_s)->property("text").toString(), u"登录鸣啾啾"_s);
    }

    void keyboardFillsAndEnterSubmits()
    {
        // The final true holds the answer back until releaseHeld(), which leaves the form busy for
        // as long as the test needs to press Enter again.
        m_signedOut->service.script("POST", u"/api/v1/auth/login"_s, {200, FakeService::tokens(u"A"_s, u"R"_s).body, true});
        QVERIFY(showPage(QSize(1280, 760)));
        // Keyboard focus inside the scene depends on the window being active, so typing has to
        // wait for that.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));

        QMetaObject::invokeMethod(find(u"identifierField"_s), "focusInput");
        type("  alice");
        // Enter in the identifier moves on to the password; Enter there sends the form.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        type("pass word");
        // The state keeps what was typed, leading spaces included. The request below carries
        // "alice" without them, while the space inside the password is sent unchanged.
        QCOMPARE(state()->identifier(), u"  alice"_s);
        QCOMPARE(state()->password(), u"pass word"_s);
        // Created before Enter is pressed, so a request that arrives at once is still recorded.
        QSignalSpy received(&m_signedOut->service, &FakeService::requestReceived);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QVERIFY(received.wait());
        QCOMPARE(m_signedOut->service.requests().constLast().body, QByteArray(R"({"login":"alice","password":"pass word"})"));

        // While the answer is held, Enter again sends nothing.
        QVERIFY(state()->isBusy());
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        // Nothing signals a request that is not sent, so the test gives a second one 100 ms to
        // turn up. The count stays at the one request from the first Enter.
        QTest::qWait(100);
        QCOMPARE(m_signedOut->service.requests().size(), 1);
        m_signedOut->service.releaseHeld();
        QTRY_VERIFY(!state()->isBusy());
        QVERIFY(m_signedOut->session->isSignedIn());
    }

    // The spinner takes the label's place: the button keeps its size before,
    // during and after a request, so the form never jumps.
    void submitButtonKeepsItsSizeThroughARequest()
    {
        FakeService::Answer refused = FakeService::error(401, u"账号或密码错误"_s);
        // Held so that the busy phase lasts until the test has measured the button; an immediate
        // refusal could end it before the spinner shows.
        refused.held = true;
        m_signedOut->service.script("POST", u"/api/v1/auth/login"_s, refused);
        QVERIFY(showPage(QSize(1280, 760)));
        QQuickItem *button = find(u"submitButton"_s);
        // Taken before the request and used as the reference for both later measurements, so width
        // and height are both covered.
        const QSizeF idle = button->size();
        QCOMPARE(idle.height(), 50);

        state()->setIdentifier(u"alice"_s);
        state()->setPassword(u"password1"_s);
        state()->submit();
        QTRY_VERIFY(state()->isBusy());
        QTest::qWait(200); // the spinner has faded in
        QCOMPARE(button->size(), idle);

        m_signedOut->service.releaseHeld();
        QTRY_VERIFY(!state()->isBusy());
        QTest::qWait(200); // and out again
        QCOMPARE(button->size(), idle);
    }

    void noticeLeavesTheFormFree_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<QSize>("size");
        // Five sizes in two modes give ten rows. 920 and 919 lie on either side of the breakpoint,
        // and the two heights at 360 test a short and a shorter window.
        for (const QSize size : {QSize(1280, 760), QSize(920, 640), QSize(919, 640), QSize(360, 640), QSize(360, 560)}) {
            QTest::addRow("sign-in %dx%d", size.width(), size.height()) << false << size;
            QTest::addRow("register %dx%d", size.width(), size.height()) << true << size;
        }
    }

    // The notice after a refused sign-in never lies over the button to try
    // again or the fields to correct.
    void noticeLeavesTheFormFree()
    {
        QFETCH(bool, registering);
        QFETCH(QSize, size);
        QVERIFY(showPage(size));
        if (registering) {
            state()->setMode(true);
        }
        // Scrolled to the button, as after pressing it in a short window.
        QTRY_VERIFY(find(u"submitButton"_s)->isVisible());
        // Scrolls to the end, or stays at the top when everything fits: content 700 high in a pane
        // of 560 gives 140, while content of 500 would give -60 and is raised to 0. A layout
        // without this pane is left as it is.
        if (auto *pane = page()->findChild<QQuickItem *>(u"formScroller"_s)) {
            pane->setProperty("contentY", std::max(0.0, pane->property("contentHeight").toReal() - pane->height()));
        }
        QVERIFY(NoticeProbe::addHost(m_view->engine(), m_view.get()));
        NoticeProbe::notice(m_view->engine())->show(u"账号或密码错误"_s, true);
        QTRY_VERIFY(!NoticeProbe::shownRect(m_view.get()).isEmpty());
        // Placed as soon as the bar has its size, within the frame it first shows in.
        QStringList covered;
        QRectF bar;
        // Reads the bar and the controls under it in the same attempt, so they belong together
        // while things still move. The check for an empty bar matters: a notice that has vanished
        // covers nothing and would otherwise pass. On failure the message names the controls from
        // the last attempt.
        QTRY_VERIFY2_WITH_TIMEOUT(!(bar = NoticeProbe::shownRect(m_view.get())).isEmpty()
                                      && (covered = NoticeProbe::controlsUnder(m_view.get(), bar)).isEmpty(),
                                  qPrintable(u"covers "_s + covered.join(u", "_s)), 1000);
    }

    // Narrow layouts only, where the form stands below the brand; 919 is the widest of them.
    void noticeOfARefusedSignInLeavesTheButtonFree_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(360, 640), QSize(360, 560), QSize(919, 640)}) {
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
        }
    }

    // The notice comes while the request still disables the button, which
    // then counts as nothing to leave free; once the request ends the button
    // is there to try again, and the notice moves off it.
    void noticeOfARefusedSignInLeavesTheButtonFree()
    {
        QFETCH(QSize, size);
        m_signedOut->service.script("POST", u"/api/v1/auth/login"_s, FakeService::error(401, u"账号或密码错误"_s));
        QVERIFY(showPage(size));
        QVERIFY(NoticeProbe::addHost(m_view->engine(), m_view.get()));
        if (auto *pane = page()->findChild<QQuickItem *>(u"formScroller"_s)) {
            pane->setProperty("contentY", std::max(0.0, pane->property("contentHeight").toReal() - pane->height()));
        }
        state()->setIdentifier(u"alice@example.com"_s);
        state()->setPassword(u"password1"_s);
        // The second try's notice is the first's again: it has its size from
        // the start, and nothing about the bar itself changes once it shows.
        for (int attempt = 0; attempt < 2; ++attempt) {
            NoticeProbe::notice(m_view->engine())->dismiss();
            // Waits for the old notice to be gone. Otherwise the check at the end of this round
            // could be met by the previous notice instead of the new one.
            QTRY_VERIFY(NoticeProbe::shownRect(m_view.get()).isEmpty());
            state()->submit();
            // Checked without waiting: submit() has to set the busy state before it returns. If it
            // did not, the wait for the end of the request below could succeed before the request
            // had begun.
            QVERIFY(state()->isBusy());
            QTRY_VERIFY(!state()->isBusy());
            QTRY_VERIFY(!NoticeProbe::shownRect(m_view.get()).isEmpty());
        }

        QStringList covered;
        QRectF bar;
        QTRY_VERIFY2_WITH_TIMEOUT(!(bar = NoticeProbe::shownRect(m_view.get())).isEmpty()
                                      && (covered = NoticeProbe::controlsUnder(m_view.get(), bar)).isEmpty(),
                                  qPrintable(u"covers "_s + covered.join(u", "_s)), 1000);
    }

    // Submits an empty registration. The three fields are marked and the service has seen no
    // request, so the form is refused before anything is sent.
    void fieldErrorsShowUnderTheirFields()
    {
        QVERIFY(showPage(QSize(1280, 760)));
        state()->setMode(true);
        state()->submit();

        for (const QString &name : {u"displayNameField"_s, u"identifierField"_s, u"passwordField"_s}) {
            QQuickItem *field = find(name);
            QVERIFY(field);
            QVERIFY2(field->property("hasError").toBool(), qPrintable(name));
        }
        QCOMPARE(find(u"identifierField"_s)->property("errorText").toString(), u"请输入正确邮箱"_s);
        QCOMPARE(m_signedOut->service.requests().size(), 0);
    }

    void everyControlIsAnnouncedByItsLabel()
    {
        QVERIFY(showPage(QSize(1280, 760), true));
        state()->setMode(true);
        state()->submit(); // field messages are texts too
        // The walk below skips invisible nodes, so the display name has to be showing first or its
        // label would be missing from the names.
        QTRY_VERIFY(find(u"displayNameField"_s)->isVisible());

        QStringList names;
        QHash<QString, bool> checkedOptions;
        QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(m_view.get())};
        QVERIFY(pending.constFirst());
        // Walks the accessibility tree breadth first. Children are queued before the node itself
        // is filtered, so a container with another role, or an invisible node, is skipped without
        // cutting off what lies beneath it.
        while (!pending.isEmpty()) {
            QAccessibleInterface *node = pending.takeFirst();
            for (int i = 0; i < node->childCount(); ++i) {
                pending.append(node->child(i));
            }
            const QAccessible::Role role = node->role();
            if (node->state().invisible
                || (role != QAccessible::StaticText && role != QAccessible::Button && role != QAccessible::RadioButton && role != QAccessible::EditableText)) {
                continue;
            }
            QObject *object = node->object();
            const QString name = node->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), object->metaObject()->className());
            // Texts and buttons have to be announced with the words they show. A button without
            // text, such as one with just an icon, needs only some name. Inputs are left out of
            // the comparison because their text is what the user typed, not their label.
            if (role == QAccessible::StaticText || object->inherits("QQuickAbstractButton")) {
                const QString shown = object->property("text").toString();
                if (!shown.isEmpty()) {
                    QCOMPARE(name, shown);
                }
            }
            names.append(name);
            if (role == QAccessible::RadioButton) {
                checkedOptions.insert(name, node->state().checked);
            }
        }
        for (const QString &label :
             {u"登录后继续确认第三方应用授权"_s, u"取消"_s, u"创建你的鸣啾啾号"_s, u"登录"_s, u"注册"_s, u"你的称呼"_s, u"邮箱"_s, u"密码"_s, u"显示密码"_s,
              u"注册并获取鸣啾啾号"_s, u"请输入正确邮箱"_s, u"你的消息内容只在客户端展示"_s, u"鸣啾啾"_s, u"实时送达"_s}) {
            QVERIFY2(names.contains(label), qPrintable(label));
        }
        // The mode options say which one is chosen, as a screen reader reads it.
        QCOMPARE(checkedOptions, (QHash<QString, bool>{{u"登录"_s, false}, {u"注册"_s, true}}));
    }

    // The same tagline at the widest and the narrowest compact width. It stays on one line in
    // both, so at 360 it has to be cut rather than wrapped.
    void compactTaglineElides_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");

        QTest::addRow("919 fits") << 919 << false;
        QTest::addRow("360 is cut") << 360 << true;
    }

    void compactTaglineElides()
    {
        QFETCH(int, width);
        QFETCH(bool, cut);

        QVERIFY(showPage(QSize(width, 760)));
        QQuickItem *tagline = find(u"compactTagline"_s);
        QVERIFY(tagline);
        QCOMPARE(tagline->property("truncated").toBool(), cut);
        QCOMPARE(tagline->property("lineCount").toInt(), 1);
        QVERIFY(geometryIn(tagline, page()).right() <= width);
    }

    void featurePillsWrap()
    {
        // A story narrower than the three pills side by side.
        QVERIFY(show(u"sign_in/BrandStory.qml"_s, QSize(330, 900)));
        QQuickItem *flow = find(u"featurePills"_s);
        QVERIFY(flow);
        // Visual children in order, so the first and last entries are the first and last pill. A
        // larger y on the last one shows that the row broke.
        const QList<QQuickItem *> pills = flow->childItems();
        QCOMPARE(pills.size(), 3);
        QVERIFY2(pills.constLast()->y() > pills.constFirst()->y(), "the last pill moved onto a further line");
        for (const QQuickItem *pill : pills) {
            QVERIFY(pill->x() + pill->width() <= flow->width());
        }
        // The flow's height ends exactly at the bottom of the last pill, with no spacing left over
        // beneath it.
        QCOMPARE(flow->implicitHeight(), pills.constLast()->y() + pills.constLast()->height());
    }

    void storyKeepsItsMiddleBlockCentred()
    {
        // 704 is the width the story gets in a window of 1280. The height of 1400 leaves spare
        // room, so that a block off centre would show.
        QVERIFY(show(u"sign_in/BrandStory.qml"_s, QSize(704, 1400)));
        const QRectF brandRow = geometryIn(find(u"storyBrandRow"_s), page());
        const QRectF tagline = geometryIn(find(u"storyTagline"_s), page());
        const QRectF pills = geometryIn(find(u"featurePills"_s), page());
        const QRectF footer = geometryIn(find(u"storyFooter"_s), page());

        // Brand row and footer have to stay near the two ends; without this, equal gaps could also
        // come from a stack pushed together. The gaps are rounded because centring can land on
        // half pixels.
        QVERIFY(brandRow.top() < 100);
        QVERIFY(footer.bottom() > 1300);
        QCOMPARE(qRound(tagline.top() - brandRow.bottom()), qRound(footer.top() - pills.bottom()));
    }
};

// Supplies main(), which creates the application before the test object. The include beneath
// brings in moc's code for a class declared in a source file; without it the class would not link.
QTEST_MAIN(AuthPageViewTest)
#include "tst_authpageview.moc"
