#include "platform/localsocketlinkreceiver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using HandOver = LocalSocketLinkReceiver::HandOver;
using Chunks = QList<QByteArray>;

namespace QTest
{
template<>
char *toString(const HandOver &result)
{
    switch (result) {
    case HandOver::Delivered:
        return qstrdup("Delivered");
    case HandOver::Refused:
        return qstrdup("Refused");
    case HandOver::NoReceiver:
        return qstrdup("NoReceiver");
    }
    return qstrdup("?");
}
}

namespace
{
constexpr qsizetype cap = LocalSocketLinkReceiver::maxLinkBytes;
// Shorter than the receiver's 3-second limit for an unfinished line, so that a
// connection closed within it was closed for what it sent.
constexpr int answerTimeoutMs = 2000;
// A later start ends within this, the start of its own process included; a
// build with AddressSanitizer starts processes several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int handOverLimitMs = 6000;
#else
constexpr int handOverLimitMs = 2000;
#endif

const QByteArray validLink = "mingjiujiu://authorize?client_id=app1&redirect_uri=demoapp%3A%2F%2Fcb&state=s1&code_challenge=c1"
                             "&code_challenge_method=S256";

// A mingjiujiu link of exactly `size` encoded bytes.
QByteArray linkOfSize(qsizetype size)
{
    QByteArray link = validLink + "&pad=";
    return link + QByteArray(size - link.size(), 'p');
}

// handOver() blocks its thread; run it on another one so that this thread's
// event loop serves the receiver meanwhile.
HandOver handOverFromThread(const QString &serverName, const QUrl &link)
{
    auto result = std::async(std::launch::async, [serverName, link] { return LocalSocketLinkReceiver::handOver(serverName, link); });
    while (result.wait_for(0ms) != std::future_status::ready) {
        QTest::qWait(5);
    }
    return result.get();
}

struct Exchange {
    QByteArray answer;
    bool closed = false;
};

// Writes raw chunks, 50 ms apart, and collects the answer until the receiver closes the connection.
Exchange exchange(const QString &serverName, const Chunks &chunks, int timeoutMs = answerTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(1000)) {
        qWarning() << "cannot connect:" << socket.errorString();
        return {};
    }
    Exchange result;
    for (const QByteArray &chunk : chunks) {
        socket.write(chunk);
        socket.flush();
        QTest::qWait(50);
    }
    QElapsedTimer clock;
    clock.start();
    while (socket.state() != QLocalSocket::UnconnectedState && clock.elapsed() < timeoutMs) {
        QTest::qWait(5);
        result.answer += socket.readAll();
    }
    result.answer += socket.readAll();
    result.closed = socket.state() == QLocalSocket::UnconnectedState;
    return result;
}

// A socket file that nobody listens on, as a client that was killed leaves behind.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (fd < 0 || encoded.size() >= qsizetype(sizeof(address.sun_path))) {
        return false;
    }
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}
}

class LinkReceiverTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_sockets = 0;
    QString m_serverName;

    // The client under test for the hand-over between processes, with its own runtime directory.
    QTemporaryDir m_clientRuntime;
    std::unique_ptr<QProcess> m_firstClient;

    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_clientRuntime.path();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        // Nothing answers there: the client must start signed out without a keyring, as in CI.
        environment.insert(u"TOVANA_API_BASE_URL"_s, u"http://127.0.0.1:9"_s);
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + home + u"/no-bus"_s);
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        return environment;
    }

    [[nodiscard]] QString clientServerName() const { return m_clientRuntime.path() + u"/runtime/tovana-links"_s; }

    // Starts the first client once and waits until it answers on its socket.
    bool startFirstClient()
    {
        if (m_firstClient) {
            return m_firstClient->state() == QProcess::Running;
        }
        if (!m_clientRuntime.isValid() || !QDir(m_clientRuntime.path()).mkdir(u"runtime"_s)
            || !QFile::setPermissions(m_clientRuntime.path() + u"/runtime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            qWarning() << "cannot make a runtime directory";
            return false;
        }
        m_firstClient = std::make_unique<QProcess>();
        m_firstClient->setProcessEnvironment(clientEnvironment());
        m_firstClient->setProcessChannelMode(QProcess::ForwardedChannels);
        m_firstClient->start(QStringLiteral(TOVANA_EXECUTABLE), {});
        if (!m_firstClient->waitForStarted(10000)) {
            qWarning() << "cannot start" << TOVANA_EXECUTABLE << m_firstClient->errorString();
            return false;
        }
        // Ready once it answers a request for the window: its socket is there and its event loop runs.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (m_firstClient->state() != QProcess::Running) {
                qWarning() << "the first client ended with status" << m_firstClient->exitCode();
                return false;
            }
            if (handOverFromThread(clientServerName(), QUrl()) == HandOver::Delivered) {
                return true;
            }
            QTest::qWait(50);
        }
        qWarning() << "the first client never answered on" << clientServerName();
        return false;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A fresh, short name per test: socket paths are limited to about 100 bytes.
        m_serverName = m_dir.filePath(u"s%1"_s.arg(++m_sockets));
    }

    void cleanupTestCase()
    {
        if (m_firstClient && m_firstClient->state() == QProcess::Running) {
            m_firstClient->terminate();
            if (!m_firstClient->waitForFinished(5000)) {
                m_firstClient->kill();
                m_firstClient->waitForFinished(5000);
            }
        }
    }

    void handOver_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<HandOver>("result");
        QTest::addColumn<bool>("delivered");

        QTest::addRow("authorization link") << QUrl::fromEncoded(validLink, QUrl::StrictMode) << HandOver::Delivered << true;
        QTest::addRow("escapes, plus signs and UTF-8 survive")
            << QUrl::fromEncoded(validLink + "&username=%E5%BC%A0+%2B%26%3D&email=a%40b", QUrl::StrictMode) << HandOver::Delivered << true;
        QTest::addRow("link at the size cap") << QUrl::fromEncoded(linkOfSize(cap), QUrl::StrictMode) << HandOver::Delivered << true;
        QTest::addRow("link over the size cap") << QUrl::fromEncoded(linkOfSize(cap + 1), QUrl::StrictMode) << HandOver::Refused << false;
        QTest::addRow("link of another scheme") << QUrl(u"https://example.org/authorize?state=s1"_s) << HandOver::Refused << false;
    }

    void handOver()
    {
        QFETCH(QUrl, link);
        QFETCH(HandOver, result);
        QFETCH(bool, delivered);

        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QSignalSpy activations(&receiver, &LocalSocketLinkReceiver::activationRequested);

        QCOMPARE(handOverFromThread(m_serverName, link), result);
        QTest::qWait(20);
        QCOMPARE(activations.count(), 0);
        if (delivered) {
            QCOMPARE(links.count(), 1);
            const QUrl received = links.at(0).at(0).toUrl();
            QCOMPARE(received.toString(QUrl::FullyEncoded), link.toString(QUrl::FullyEncoded));
        } else {
            QCOMPARE(links.count(), 0);
        }
    }

    void emptyHandOverAsksForTheWindow()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QSignalSpy activations(&receiver, &LocalSocketLinkReceiver::activationRequested);

        QCOMPARE(handOverFromThread(m_serverName, QUrl()), HandOver::Delivered);
        QTRY_COMPARE(activations.count(), 1);
        QCOMPARE(links.count(), 0);
    }

    // What a peer that does not use handOver() may send.
    void rawLines_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QByteArray>("delivered"); // the link expected, empty for none

        QTest::addRow("line at the size cap") << Chunks{linkOfSize(cap) + '\n'} << linkOfSize(cap);
        QTest::addRow("line written in pieces") << Chunks{validLink.left(20), validLink.mid(20) + '\n'} << validLink;
        QTest::addRow("line one byte over the size cap") << Chunks{linkOfSize(cap + 1) + '\n'} << QByteArray();
        QTest::addRow("long line") << Chunks{linkOfSize(cap * 4) + '\n'} << QByteArray();
        QTest::addRow("long line in pieces, unfinished") << Chunks{linkOfSize(cap / 2), QByteArray(cap / 2, 'p'), QByteArray(cap / 2, 'p')} << QByteArray();
        QTest::addRow("another scheme") << Chunks{"https://example.org/?state=s1\n"} << QByteArray();
        QTest::addRow("relative reference") << Chunks{"authorize?state=s1\n"} << QByteArray();
        QTest::addRow("broken escape") << Chunks{"mingjiujiu://authorize?state=%zz\n"} << QByteArray();
        QTest::addRow("raw space") << Chunks{"mingjiujiu://authorize?state=a b\n"} << QByteArray();
    }

    void rawLines()
    {
        QFETCH(Chunks, chunks);
        QFETCH(QByteArray, delivered);

        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QSignalSpy activations(&receiver, &LocalSocketLinkReceiver::activationRequested);

        const Exchange result = exchange(m_serverName, chunks);
        QVERIFY2(result.closed, "the receiver keeps the connection open");
        QCOMPARE(activations.count(), 0);
        if (delivered.isEmpty()) {
            QCOMPARE(result.answer, QByteArray());
            QCOMPARE(links.count(), 0);
        } else {
            QCOMPARE(result.answer, QByteArray("ok\n"));
            QCOMPARE(links.count(), 1);
            QCOMPARE(links.at(0).at(0).toUrl().toEncoded(), delivered);
        }
    }

    // The client connects to linkReceived only once its session is loaded; a
    // link acknowledged before that must not be lost.
    void linksWaitForTheirReader()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        const QUrl first = QUrl::fromEncoded(validLink);
        const QUrl second = QUrl::fromEncoded(validLink + "&state=s2");
        QCOMPARE(handOverFromThread(m_serverName, first), HandOver::Delivered);
        QCOMPARE(handOverFromThread(m_serverName, second), HandOver::Delivered);

        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QTRY_COMPARE(links.count(), 2);
        QCOMPARE(links.at(0).at(0).toUrl(), first);
        QCOMPARE(links.at(1).at(0).toUrl(), second);
        // Each only once; later links go straight through.
        QCOMPARE(handOverFromThread(m_serverName, first), HandOver::Delivered);
        QCOMPARE(links.count(), 3);
    }

    void silentPeerIsDropped()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);

        const Exchange result = exchange(m_serverName, {validLink}, 6000);
        QVERIFY2(result.closed, "an unfinished line keeps the connection");
        QCOMPARE(result.answer, QByteArray());
        QCOMPARE(links.count(), 0);
    }

    void socketIsForTheUserOnly()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::exists(m_serverName));
        QCOMPARE(QFile::permissions(m_serverName) & others, QFile::Permissions());
    }

    void staleSocketIsReplaced()
    {
        QVERIFY(makeStaleSocket(m_serverName));
        QCOMPARE(handOverFromThread(m_serverName, QUrl()), HandOver::NoReceiver);

        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::Delivered);
        QCOMPARE(links.count(), 1);
    }

    void runningReceiverKeepsItsSocket()
    {
        LocalSocketLinkReceiver first;
        QVERIFY(first.listen(m_serverName));
        QSignalSpy firstLinks(&first, &LinkReceiver::linkReceived);
        {
            LocalSocketLinkReceiver second;
            QVERIFY(!second.listen(m_serverName));
            QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::Delivered);
            QCOMPARE(firstLinks.count(), 1);
        }
        // The second one going away leaves the first reachable.
        QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::Delivered);
        QCOMPARE(firstLinks.count(), 2);
    }

    void noReceiver()
    {
        QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::NoReceiver);
        {
            LocalSocketLinkReceiver receiver;
            QVERIFY(receiver.listen(m_serverName));
        }
        QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::NoReceiver);
    }

    // A later start of the client hands its argument to the running one and ends at once.
    void handOverBetweenProcesses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");

        QTest::addRow("authorization link") << QStringList{QString::fromLatin1(validLink)} << 0;
        QTest::addRow("quick_create link") << QStringList{QString::fromLatin1(validLink) + u"&mode=quick_create&username=%E5%BC%A0abc&email=a%40b"_s} << 0;
        QTest::addRow("no argument asks for the window") << QStringList{} << 0;
        QTest::addRow("link over the size cap") << QStringList{QString::fromLatin1(linkOfSize(cap + 1))} << 1;
    }

    void handOverBetweenProcesses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);

        QVERIFY(startFirstClient());

        QProcess later;
        later.setProcessEnvironment(clientEnvironment());
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        later.start(QStringLiteral(TOVANA_EXECUTABLE), arguments);
        QVERIFY(later.waitForStarted(5000));
        if (!later.waitForFinished(10000)) {
            later.kill();
            later.waitForFinished(5000);
            QFAIL("the later client did not end");
        }
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), exitCode);
        QVERIFY2(elapsed < handOverLimitMs, qPrintable(u"the hand-over took %1 ms"_s.arg(elapsed)));
        QCOMPARE(m_firstClient->state(), QProcess::Running);
    }

    // A client that can neither take links nor hand its start to a running
    // one ends instead of running as a second client. Here the socket's path
    // is longer than a socket address may be.
    void noSecondClientWithoutTheSocket()
    {
        QTemporaryDir home;
        const QString runtime = home.path() + u'/' + QString(120, u'r');
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = clientEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);

        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral(TOVANA_EXECUTABLE), {QString::fromLatin1(validLink)});
        QVERIFY(client.waitForStarted(5000));
        if (!client.waitForFinished(10000)) {
            client.kill();
            client.waitForFinished(5000);
            QFAIL("the client ran without its socket");
        }
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 1);
        QVERIFY(client.readAllStandardError().contains("cannot listen for links"));
    }
};

QTEST_GUILESS_MAIN(LinkReceiverTest)
#include "tst_linkreceiver.moc"
