/*
 * Feeds sequences of reachability states one at a time to a ReachabilityHistory and compares the
 * positions where it reports a return with the expected ones. A separate test checks that
 * constructing SystemNetworkReachability leaves Qt's network backend unloaded until watch() is
 * called.
 */
#include "platform/systemnetworkreachability.h"

#include <QTest>

using Reachability = QNetworkInformation::Reachability;

Q_DECLARE_METATYPE(QList<Reachability>)

// When the backend's successive states mean the network came back.
class SystemNetworkReachabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cameBack_data()
    {
        QTest::addColumn<QList<Reachability>>("states");
        QTest::addColumn<QList<int>>("returns"); // the positions in `states` that are a return

        QTest::addRow("online from the start") << QList{Reachability::Online} << QList<int>{};
        QTest::addRow("unknown, then online, at the start") << QList{Reachability::Unknown, Reachability::Online} << QList<int>{};
        QTest::addRow("offline, then online") << QList{Reachability::Disconnected, Reachability::Online} << QList<int>{1};
        // Local and Site count as losing the network, so the Online at 2 and the one at 4 are both
        // returns, while the first Online, with no loss before it, is not.
        QTest::addRow("a local network or a site only is not online")
            << QList{Reachability::Online, Reachability::Local, Reachability::Online, Reachability::Site, Reachability::Online} << QList<int>{2, 4};
        // Unknown does not wipe out the earlier loss: the return is still reported, at 2.
        QTest::addRow("unknown between offline and online")
            << QList{Reachability::Disconnected, Reachability::Unknown, Reachability::Online} << QList<int>{2};
        // Unknown by itself is no loss, so the second Online is not a return.
        QTest::addRow("unknown between two online states") << QList{Reachability::Online, Reachability::Unknown, Reachability::Online} << QList<int>{};
        QTest::addRow("online reported twice") << QList{Reachability::Disconnected, Reachability::Online, Reachability::Online} << QList<int>{1};
    }

    void cameBack()
    {
        QFETCH(QList<Reachability>, states);
        QFETCH(QList<int>, returns);
        // The answer depends on the states already given, so each row needs a fresh history, fed
        // in order.
        ReachabilityHistory history;
        QList<int> seen;
        for (int at = 0; at < states.size(); ++at) {
            if (history.cameBack(states.at(at))) {
                seen.append(at);
            }
        }
        QCOMPARE(seen, returns);
    }

    // Start-up makes it before the first screen; only watch() may pay for the backend.
    void theBackendLoadsOnWatch()
    {
        // The backend instance is shared by the whole process: a test that loaded it earlier would
        // make the first check fail.
        SystemNetworkReachability reachability;
        QVERIFY(!QNetworkInformation::instance());
        reachability.watch();
        // Either watch() loaded it, or no backend loads on this machine.
        QVERIFY(QNetworkInformation::instance() || !QNetworkInformation::loadDefaultBackend());
    }
};

QTEST_GUILESS_MAIN(SystemNetworkReachabilityTest)
#include "tst_systemnetworkreachability.moc"
