#include "platform/linkserveridentity.h"
#include "platform/localsocketlinkreceiver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <cstdio>

using namespace Qt::StringLiterals;

// One client per user on Windows: the running client listens on a named pipe
// named after the user's SID, and a second process hands its link over to it.
// The second process is this program again, started with the pipe's name and
// the link on its command line.
namespace
{
constexpr auto childSwitch = "--hand-over";

int handOverAsChild(const QString &serverName, const QString &link)
{
    return static_cast<int>(LocalSocketLinkReceiver::handOver(serverName, QUrl(link)));
}

const QString validLink = u"mingjiujiu://authorize?client_id=app1&redirect_uri=demoapp%3A%2F%2Fcb&state=s1&code_challenge=c1&code_challenge_method=S256"_s;
}

class WindowsLinkHandOverTest : public QObject
{
    Q_OBJECT

    // A name of this user that no running client uses.
    QString m_serverName = LinkServerIdentity::serverName() + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Runs the second process and waits for it while this one serves the pipe.
    static int handOverFromSecondProcess(const QString &serverName, const QString &link)
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childSwitch), serverName, link});
        if (!second.waitForStarted(10000)) {
            qWarning() << "the second process did not start:" << second.errorString();
            return -1;
        }
        QDeadlineTimer deadline(30000);
        while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QTest::qWait(20);
        }
        return second.state() == QProcess::NotRunning && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

private Q_SLOTS:
    void theNameCarriesTheUsersSid()
    {
        QVERIFY2(LinkServerIdentity::serverName().startsWith(u"tovana-links-S-1-5-"_s), qPrintable(LinkServerIdentity::serverName()));
    }

    // Another user who knows the SID still cannot name the pipe first: its
    // last part is random, made once and kept in this user's registry.
    void theNameEndsInThisUsersOwnSecret()
    {
        QSettings store(u"HKEY_CURRENT_USER\\Software\\Tovana"_s, QSettings::NativeFormat);
        store.remove(u"LinkPipeSecret"_s);
        const QString first = LinkServerIdentity::serverName();
        const QString secret = store.value(u"LinkPipeSecret"_s).toString();
        QCOMPARE(secret.size(), 32);
        QVERIFY2(first.endsWith(u'-' + secret), qPrintable(first));
        QCOMPARE(LinkServerIdentity::serverName(), first);

        // What is not one of its secrets is replaced, not used.
        store.setValue(u"LinkPipeSecret"_s, u"not-a-secret"_s);
        const QString replaced = LinkServerIdentity::serverName();
        QVERIFY(!replaced.contains(u"not-a-secret"_s));
        QCOMPARE(store.value(u"LinkPipeSecret"_s).toString().size(), 32);
        QVERIFY(replaced != first);
    }

    void aLinkReachesTheRunningClient()
    {
        LocalSocketLinkReceiver running;
        QVERIFY(running.listen(m_serverName));
        QSignalSpy received(&running, &LinkReceiver::linkReceived);

        QCOMPARE(handOverFromSecondProcess(m_serverName, validLink), static_cast<int>(LocalSocketLinkReceiver::HandOver::Delivered));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.constFirst().constFirst().toUrl(), QUrl(validLink));

        // A second client cannot take the pipe while the first holds it.
        LocalSocketLinkReceiver second;
        QVERIFY(!second.listen(m_serverName));
    }

    void withoutALinkTheWindowIsAskedFor()
    {
        LocalSocketLinkReceiver running;
        QVERIFY(running.listen(m_serverName));
        QSignalSpy activation(&running, &LocalSocketLinkReceiver::activationRequested);

        QCOMPARE(handOverFromSecondProcess(m_serverName, QString()), static_cast<int>(LocalSocketLinkReceiver::HandOver::Delivered));
        QTRY_COMPARE(activation.size(), 1);
    }

    void anotherSchemeIsRefused()
    {
        LocalSocketLinkReceiver running;
        QVERIFY(running.listen(m_serverName));
        QSignalSpy received(&running, &LinkReceiver::linkReceived);

        QCOMPARE(handOverFromSecondProcess(m_serverName, u"https://example.com/"_s), static_cast<int>(LocalSocketLinkReceiver::HandOver::Refused));
        QCOMPARE(received.size(), 0);
    }

    void anotherPipeNameFindsNoClient()
    {
        LocalSocketLinkReceiver running;
        QVERIFY(running.listen(m_serverName));
        QSignalSpy received(&running, &LinkReceiver::linkReceived);

        QCOMPARE(handOverFromSecondProcess(m_serverName + u"-other"_s, validLink), static_cast<int>(LocalSocketLinkReceiver::HandOver::NoReceiver));
        QCOMPARE(received.size(), 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String(childSwitch)) {
        return handOverAsChild(arguments.at(2), arguments.at(3));
    }
    WindowsLinkHandOverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowslinkhandover.moc"
