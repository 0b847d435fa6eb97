/*
 * Drives the switch's state object against a fake system setting, with no window involved. Each
 * test hands the state an AppServices that holds the fake, or none, and then checks what the state
 * reports; where a fake is present, its flag and the notices are checked too. The fake is declared
 * before the state, so it outlives it.
 */
#include "services/appservices.h"
#include "fakeplatform.h"
#include "message_center/launchatloginstate.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The account page's switch for starting with the session: what the system
// says, the person's change, a refusal said and undone on the switch.
class LaunchAtLoginStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheSystem()
    {
        FakeLaunchAtLogin system;
        AppServices services;
        services.launchAtLogin = &system;
        LaunchAtLoginState state;
        QSignalSpy notices(&state, &LaunchAtLoginState::noticeRequested);
        state.setServices(&services);
        QVERIFY(state.isAvailable());
        QVERIFY(!state.isEnabled());

        state.setEnabled(true);
        QVERIFY(system.enabled);
        QVERIFY(state.isEnabled());

        // Changed in the system's settings meanwhile: read anew when the page asks.
        system.enabled = false;
        // The state answers from its own copy, so the outside change stays unseen until refresh()
        // reads the system again.
        QVERIFY(state.isEnabled());
        state.refresh();
        QVERIFY(!state.isEnabled());
        QVERIFY(notices.isEmpty());
    }

    void aRefusalIsSaidAndTheSwitchShowsTheTruth()
    {
        FakeLaunchAtLogin system;
        system.refuses = true;
        AppServices services;
        services.launchAtLogin = &system;
        LaunchAtLoginState state;
        state.setServices(&services);
        QSignalSpy notices(&state, &LaunchAtLoginState::noticeRequested);

        state.setEnabled(true);
        QVERIFY(!system.enabled);
        QVERIFY(!state.isEnabled());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), u"无法更改开机启动设置"_s);
        QCOMPARE(notices.at(0).at(1).toBool(), true);
    }

    void withoutTheServiceItIsUnavailable()
    {
        AppServices services;
        LaunchAtLoginState state;
        state.setServices(&services);
        QVERIFY(!state.isAvailable());
        // With no service to ask, the request leaves the switch off instead of showing a change
        // that did not happen.
        state.setEnabled(true);
        QVERIFY(!state.isEnabled());
    }
};

QTEST_GUILESS_MAIN(LaunchAtLoginStateTest)
#include "tst_launchatloginstate.moc"
