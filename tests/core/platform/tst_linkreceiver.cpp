/*
 * Tests how a later start of the client passes a link, a request for the window or a request to
 * quit to the running one over a local socket. Some tests hold a receiver in this process and call
 * it through the real sender or with raw bytes; others start the real executable. The receiver
 * lives on the main thread, so the blocking sender runs on a second thread while the main event
 * loop keeps turning, and signal spies then show what arrived. Each test gets a fresh socket name,
 * but the tests between processes share one long-lived client. They rely on Qt Test running the
 * slots in declaration order, as the last one ends that client.
 */
#include "platform/activationtoken.h"
#include "platform/localsocketlinkreceiver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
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
// What the receiver makes of a line: a link, a request for the window, or nothing.
enum class Outcome { Link, Window, Refused };

namespace QTest
{
// QCOMPARE calls this to print the two values when they differ. Qt Test frees the string with
// delete[], so it has to come from qstrdup() and cannot be a literal.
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
// Counts the encoded bytes of the link alone. The tab, the token and the line break come on top,
// as the rows with both parts at their caps show.
constexpr qsizetype cap = LocalSocketLinkReceiver::maxLinkBytes;
// Shorter than the receiver's 3-second limit for an unfinished line, so that a
// connection closed within it was closed for what it sent.
constexpr int answerTimeoutMs = 2000;
// A later start ends within this, the start of its own process included; a
// build with AddressSanitizer starts processes several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int handOverLimitMs = 6000;
#else
// Compared with the time from just before the process is started until its end has been seen.
// Raising it weakens the check that a later start ends at once.
constexpr int handOverLimitMs = 2000;
#endif

// Already in its encoded form, so that tests can compare it byte for byte with QUrl::toEncoded().
// It is 123 bytes long and contains neither a tab nor a line break, so it can be followed directly
// by either.
const QByteArray validLink = "mingjiujiu://authorize?client_id=app1&redirect_uri=demoapp%3A%2F%2Fcb&state=s1&code_challenge=c1"
                             "&code_challenge_method=S256";

// Counts characters of the token without the tab before it. An accepted token is plain ASCII, so
// characters and bytes are the same number here.
constexpr qsizetype tokenCap = ActivationToken::maxLength;

// A mingjiujiu link of exactly `size` encoded bytes.
QByteArray linkOfSize(qsizetype size)
{
    // With the padding key the link is 128 bytes long, so a size of 200 adds 72 letters. A size
    // below 128 would give no padding and a link longer than asked for; callers stay well above
    // that.
    QByteArray link = validLink + "&pad=";
    return link + QByteArray(size - link.size(), 'p');
}

// handOver() blocks its thread; run it on another one so that this thread's
// event loop serves the receiver meanwhile.
HandOver handOverFromThread(const QString &serverName, const QUrl &link, const QString &activationToken = QString())
{
    // The lambda holds its own copies of the arguments, so the second thread reads nothing that
    // belongs to the caller. Without std::launch::async the call could be deferred, and the loop
    // below would never see it as ready.
    auto result
        = std::async(std::launch::async, [serverName, link, activationToken] { return LocalSocketLinkReceiver::handOver(serverName, link, activationToken); });
    // Asks for the state without blocking, then lets the event loop run for 5 ms. A plain get()
    // here would deadlock against a receiver on this thread until the sender gave up.
    while (result.wait_for(0ms) != std::future_status::ready) {
        QTest::qWait(5);
    }
    // Does not block any more, as the result is ready; an exception from the other thread would
    // surface here.
    return result.get();
}

// What a raw peer saw. The default values describe a failed connection: no answer and not closed,
// so a test that checks closed first fails there and does not take the empty answer for a refusal.
struct Exchange {
    QByteArray answer;
    bool closed = false;
};

// Writes raw chunks, 50 ms apart, and collects the answer until the receiver closes the connection.
Exchange exchange(const QString &serverName, const Chunks &chunks, int timeoutMs = answerTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // Connecting needs no event loop on the receiver's side: the system queues the connection as
    // soon as the socket is listening, and the receiver picks it up during the waits below.
    if (!socket.waitForConnected(1000)) {
        qWarning() << "cannot connect:" << socket.errorString();
        return {};
    }
    Exchange result;
    for (const QByteArray &chunk : chunks) {
        // Flushing hands the bytes to the system now, and the wait lets the receiver read them
        // before the next chunk is written. Without the pair, several chunks could arrive as one
        // and a test of a line in pieces would test nothing.
        socket.write(chunk);
        socket.flush();
        QTest::qWait(50);
    }
    // Started after the last chunk, so the limit covers only the wait for the answer. Three chunks
    // add about 150 ms that are not counted.
    QElapsedTimer clock;
    clock.start();
    while (socket.state() != QLocalSocket::UnconnectedState && clock.elapsed() < timeoutMs) {
        QTest::qWait(5);
        result.answer += socket.readAll();
    }
    // Collects bytes that arrived together with the disconnect, after the last read in the loop or
    // when the loop never ran because the peer had already closed.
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
    // The structure is zero-initialised and the name is strictly shorter than sun_path, so at
    // least one zero byte is left to terminate it.
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    // Binding creates the socket file, and closing the descriptor does not remove it. What stays
    // is a path that exists but refuses connections.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}
}

// Qt Test creates one object for the whole run, so these members last from one test to the next.
// Only the server name is renewed, by init(), which also runs before each data row.
class LinkReceiverTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Incremented before use, so the first test listens on s1, the second on s2. A socket file
    // left by one test can then not disturb the next.
    int m_sockets = 0;
    QString m_serverName;

    // The client under test for the hand-over between processes, with its own runtime directory.
    QTemporaryDir m_clientRuntime;
    // Null until startFirstClient() is first needed. Declared after the directory it runs in, so
    // it is destroyed before that directory is removed.
    std::unique_ptr<QProcess> m_firstClient;

    // Starts from the environment of the test and redirects what would tie the client to the
    // user's session. The first client and the later ones must get the same runtime directory, as
    // that is where they find each other.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_clientRuntime.path();
        // Lets the client run with its windows on a machine that has no display; the display
        // variables are removed below for the same reason.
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

    // Must match the path the client itself derives from XDG_RUNTIME_DIR. If the two differ,
    // startFirstClient() waits its full minute and fails.
    [[nodiscard]] QString clientServerName() const { return m_clientRuntime.path() + u"/runtime/tovana-links"_s; }

    // Starts the first client once and waits until it answers on its socket.
    bool startFirstClient()
    {
        // A client that has ended is not started again: later tests then fail at once here and do
        // not hide the crash behind a new process.
        if (m_firstClient) {
            return m_firstClient->state() == QProcess::Running;
        }
        // Of the XDG directories only this one is made beforehand, with access for the owner
        // alone, as the XDG specification asks of a runtime directory.
        if (!m_clientRuntime.isValid() || !QDir(m_clientRuntime.path()).mkdir(u"runtime"_s)
            || !QFile::setPermissions(m_clientRuntime.path() + u"/runtime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            qWarning() << "cannot make a runtime directory";
            return false;
        }
        m_firstClient = std::make_unique<QProcess>();
        m_firstClient->setProcessEnvironment(clientEnvironment());
        // Sends the client's own messages to the output of the test, where they help when it does
        // not start. Nothing is left in a pipe that could fill up while the client runs through
        // several tests.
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
            // Ends the wait early when the client has died, since no later attempt could succeed.
            if (m_firstClient->state() != QProcess::Running) {
                qWarning() << "the first client ended with status" << m_firstClient->exitCode();
                return false;
            }
            // An empty URL is the request for the window, so the probe leaves no link behind in
            // the client. Before the socket exists the result is not Delivered and the loop tries
            // again after 50 ms.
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
        // Also reached after failed tests. When the uninstall test has ended the client there is
        // nothing to do; otherwise it gets 5 seconds to react to the termination request before it
        // is killed.
        if (m_firstClient && m_firstClient->state() == QProcess::Running) {
            m_firstClient->terminate();
            if (!m_firstClient->waitForFinished(5000)) {
                m_firstClient->kill();
                m_firstClient->waitForFinished(5000);
            }
        }
    }

    // Links and requests for the window, each with or without the activation
    // token of the later start; what the receiver would refuse is not sent.
    void handOver_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("token");
        QTest::addColumn<HandOver>("result");

        const QUrl authorization = QUrl::fromEncoded(validLink, QUrl::StrictMode);
        QTest::addRow("authorization link") << authorization << QString() << HandOver::Delivered;
        // The escapes stand for a UTF-8 character and for the characters plus, ampersand and
        // equals sign. Decoding the last three on the way would split the value into further
        // parameters, and a plus sign turned into a space would change it too.
        QTest::addRow("escapes, plus signs and UTF-8 survive")
            << QUrl::fromEncoded(validLink + "&username=%E5%BC%A0+%2B%26%3D&email=a%40b", QUrl::StrictMode) << QString() << HandOver::Delivered;
        // This row and the next lie one byte apart, so a comparison that is off by one in either
        // direction fails one of them.
        QTest::addRow("link at the size cap") << QUrl::fromEncoded(linkOfSize(cap), QUrl::StrictMode) << QString() << HandOver::Delivered;
        QTest::addRow("link over the size cap") << QUrl::fromEncoded(linkOfSize(cap + 1), QUrl::StrictMode) << QString() << HandOver::Refused;
        QTest::addRow("link of another scheme") << QUrl(u"https://example.org/authorize?state=s1"_s) << QString() << HandOver::Refused;
        QTest::addRow("window") << QUrl() << QString() << HandOver::Delivered;
        QTest::addRow("link with a token") << authorization << u"kwin-2f1c9a7e-5a0b"_s << HandOver::Delivered;
        QTest::addRow("window with a token") << QUrl() << u"kwin-2f1c9a7e-5a0b"_s << HandOver::Delivered;
        QTest::addRow("link and token at their caps") << QUrl::fromEncoded(linkOfSize(cap), QUrl::StrictMode) << QString(tokenCap, u'~') << HandOver::Delivered;
        QTest::addRow("token over its cap") << authorization << QString(tokenCap + 1, u't') << HandOver::Refused;
        // A tab separates link and token on the wire, and a line break ends the line. Sent inside
        // a token, either would change how the receiver divides the message.
        QTest::addRow("token with a tab") << QUrl() << u"to\tken"_s << HandOver::Refused;
        QTest::addRow("token with a line break") << authorization << u"to\nken"_s << HandOver::Refused;
        QTest::addRow("token beyond ASCII") << QUrl() << u"tök"_s << HandOver::Refused;
    }

    void handOver()
    {
        QFETCH(QUrl, link);
        QFETCH(QString, token);
        QFETCH(HandOver, result);

        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QSignalSpy activations(&receiver, &LocalSocketLinkReceiver::activationRequested);

        QCOMPARE(handOverFromThread(m_serverName, link, token), result);
        // Keeps the loop running a little after the answer, so that a signal that comes twice or
        // of the wrong kind is still counted below.
        QTest::qWait(20);
        const bool delivered = result == HandOver::Delivered;
        // Exactly one kind of signal is expected for a delivery and none for a refusal. With an
        // empty link and Delivered the counts are 0 links and 1 activation.
        QCOMPARE(links.count(), delivered && !link.isEmpty() ? 1 : 0);
        QCOMPARE(activations.count(), delivered && link.isEmpty() ? 1 : 0);
        if (!links.isEmpty()) {
            // Compares the fully encoded forms, as the default text form of a QUrl decodes some
            // escapes and could hide a change.
            QCOMPARE(links.at(0).at(0).toUrl().toString(QUrl::FullyEncoded), link.toString(QUrl::FullyEncoded));
            QCOMPARE(links.at(0).at(1).toString(), token);
        }
        if (!activations.isEmpty()) {
            QCOMPARE(activations.at(0).at(0).toString(), token);
        }
    }

    // What a peer that does not use handOver() may send, senders from before
    // activation tokens among them.
    void rawLines_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QByteArray>("link"); // the link delivered
        QTest::addColumn<QString>("token"); // the token delivered with the link or the request for the window

        const QByteArray token = "wlr-0123456789abcdef";
        // The line is one byte longer than the cap because of its line break, which does not count
        // towards the link.
        QTest::addRow("line at the size cap") << Chunks{linkOfSize(cap) + '\n'} << Outcome::Link << linkOfSize(cap) << QString();
        QTest::addRow("line written in pieces") << Chunks{validLink.left(20), validLink.mid(20) + '\n'} << Outcome::Link << validLink << QString();
        QTest::addRow("line one byte over the size cap") << Chunks{linkOfSize(cap + 1) + '\n'} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("long line") << Chunks{linkOfSize(cap * 4) + '\n'} << Outcome::Refused << QByteArray() << QString();
        // Adds up to about one and a half times the cap without a line break. The receiver has to
        // refuse it for its length alone, before the limit for unfinished lines could close the
        // connection.
        QTest::addRow("long line in pieces, unfinished")
            << Chunks{linkOfSize(cap / 2), QByteArray(cap / 2, 'p'), QByteArray(cap / 2, 'p')} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("another scheme") << Chunks{"https://example.org/?state=s1\n"} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("relative reference") << Chunks{"authorize?state=s1\n"} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("broken escape") << Chunks{"mingjiujiu://authorize?state=%zz\n"} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("raw space") << Chunks{"mingjiujiu://authorize?state=a b\n"} << Outcome::Refused << QByteArray() << QString();
        // An empty line without a tab is the request for the window; the same line with a tab but
        // no token is refused further down.
        QTest::addRow("window") << Chunks{"\n"} << Outcome::Window << QByteArray() << QString();

        QTest::addRow("link and token") << Chunks{validLink + '\t' + token + '\n'} << Outcome::Link << validLink << QString::fromLatin1(token);
        QTest::addRow("window and token") << Chunks{'\t' + token + '\n'} << Outcome::Window << QByteArray() << QString::fromLatin1(token);
        QTest::addRow("token written in pieces") << Chunks{validLink + "\twlr-", "0123456789abcdef\n"} << Outcome::Link << validLink
                                                 << QString::fromLatin1(token);
        // Covers the range by its edges, from space to tilde, with the punctuation between and the
        // first and last letters of both cases. A space is allowed in a token although a raw space
        // in a link is not.
        QTest::addRow("every printable character") << Chunks{"\t !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~\n"} << Outcome::Window << QByteArray()
                                                   << u" !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~"_s;
        QTest::addRow("link and token at their caps") << Chunks{linkOfSize(cap) + '\t' + QByteArray(tokenCap, 't') + '\n'} << Outcome::Link << linkOfSize(cap)
                                                      << QString(tokenCap, u't');
        QTest::addRow("token one over its cap") << Chunks{validLink + '\t' + QByteArray(tokenCap + 1, 't') + '\n'} << Outcome::Refused << QByteArray()
                                                << QString();
        QTest::addRow("link over its cap, short token") << Chunks{linkOfSize(cap + 1) + '\t' + token + '\n'} << Outcome::Refused << QByteArray() << QString();
        // A tab promises a token. With nothing after it the line is refused as a whole and not
        // delivered without a token.
        QTest::addRow("empty token") << Chunks{validLink + "\t\n"} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("window, empty token") << Chunks{"\t\n"} << Outcome::Refused << QByteArray() << QString();
        // The hexadecimal escape ends before the k because that is no hexadecimal digit. A letter
        // from a to f in its place would become part of the escape.
        QTest::addRow("control character in the token") << Chunks{"\tto\x01ken\n"} << Outcome::Refused << QByteArray() << QString();
        // DEL comes directly after the tilde, the last character allowed, so this row marks the
        // upper end of the range.
        QTest::addRow("DEL in the token") << Chunks{"\ttoken\x7f\n"} << Outcome::Refused << QByteArray() << QString();
        // Only the line feed ends the line. The carriage return stays as the last character of the
        // token and makes it a control character there.
        QTest::addRow("line ended by CR LF") << Chunks{validLink + "\ttoken\r\n"} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("UTF-8 in the token") << Chunks{"\tt\xc3\xb6ken\n"} << Outcome::Refused << QByteArray() << QString();
        // Only the first tab separates. The second one would be part of the token, where no
        // control character is allowed.
        QTest::addRow("second tab") << Chunks{validLink + "\tto\tken\n"} << Outcome::Refused << QByteArray() << QString();
        QTest::addRow("bad link before a good token") << Chunks{"https://example.org/\t" + token + '\n'} << Outcome::Refused << QByteArray() << QString();
    }

    void rawLines()
    {
        QFETCH(Chunks, chunks);
        QFETCH(Outcome, outcome);
        QFETCH(QByteArray, link);
        QFETCH(QString, token);

        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QSignalSpy activations(&receiver, &LocalSocketLinkReceiver::activationRequested);

        const Exchange result = exchange(m_serverName, chunks);
        // The receiver closes after an accepted line as well as after a refused one, so this holds
        // for every row. Only the answer tells the two apart.
        QVERIFY2(result.closed, "the receiver keeps the connection open");
        QCOMPARE(result.answer, outcome == Outcome::Refused ? QByteArray() : QByteArray("ok\n"));
        QCOMPARE(links.count(), outcome == Outcome::Link ? 1 : 0);
        QCOMPARE(activations.count(), outcome == Outcome::Window ? 1 : 0);
        if (outcome == Outcome::Link) {
            // Byte for byte, so a receiver that normalised or decoded the link would fail.
            QCOMPARE(links.at(0).at(0).toUrl().toEncoded(), link);
            QCOMPARE(links.at(0).at(1).toString(), token);
        } else if (outcome == Outcome::Window) {
            QCOMPARE(activations.at(0).at(0).toString(), token);
        }
    }

    // A client from before activation tokens still runs while a newer one is
    // started (after an update). It reads a line as the link alone and closes
    // the connection on anything that is no link; the line without the token
    // reaches it all the same.
    void aClientFromBeforeTokensStillTakesTheLine_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addRow("link") << QUrl::fromEncoded(validLink, QUrl::StrictMode);
        QTest::addRow("window") << QUrl();
    }

    void aClientFromBeforeTokensStillTakesTheLine()
    {
        QFETCH(QUrl, link);
        // Plays the older client with its own reading of a line, as the current receiver would
        // accept the token and the second attempt would not be seen.
        QLocalServer older;
        QVERIFY(older.listen(m_serverName));
        QByteArrayList lines;
        connect(&older, &QLocalServer::newConnection, &older, [&older, &lines] {
            QLocalSocket *socket = older.nextPendingConnection();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, &lines] {
                // A line may arrive in parts; what is there stays buffered until the next
                // readyRead brings the rest.
                if (!socket->canReadLine()) {
                    return;
                }
                const QByteArray line = socket->readLine();
                lines.append(line);
                // Drops the line break and parses the rest as one URL. With a tab and a token in
                // it, the line is either no valid URL or has no such scheme, so the branch below
                // drops it without an answer.
                const QUrl received = QUrl::fromEncoded(line.chopped(1), QUrl::StrictMode);
                if (line != "\n" && (!received.isValid() || received.scheme() != u"mingjiujiu"_s)) {
                    socket->abort();
                    return;
                }
                socket->write("ok\n");
                socket->disconnectFromServer();
            });
        });

        QCOMPARE(handOverFromThread(m_serverName, link, u"token-1"_s), HandOver::Delivered);
        const QByteArray text = link.toEncoded();
        // Both attempts in their order. For the window the text is empty, which makes the two
        // lines a tab with the token and then a bare line break.
        QCOMPARE(lines, (QByteArrayList{text + "\ttoken-1\n", text + '\n'}));
    }

    // The client connects to linkReceived only once its session is loaded; a
    // link acknowledged before that must not be lost.
    void linksWaitForTheirReader()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        const QUrl first = QUrl::fromEncoded(validLink);
        const QUrl second = QUrl::fromEncoded(validLink + "&state=s2");
        // Nothing is connected to linkReceived yet, but the sender is already told that the link
        // was delivered. From here on the receiver alone holds it.
        QCOMPARE(handOverFromThread(m_serverName, first, u"token-1"_s), HandOver::Delivered);
        QCOMPARE(handOverFromThread(m_serverName, second), HandOver::Delivered);

        // Connecting the spy is what releases the waiting links. They need not arrive within the
        // constructor, so the next line keeps the event loop running until both are there, in the
        // order they were sent.
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QTRY_COMPARE(links.count(), 2);
        QCOMPARE(links.at(0).at(0).toUrl(), first);
        QCOMPARE(links.at(0).at(1).toString(), u"token-1"_s);
        QCOMPARE(links.at(1).at(0).toUrl(), second);
        QCOMPARE(links.at(1).at(1).toString(), QString());
        // Each only once; later links go straight through.
        QCOMPARE(handOverFromThread(m_serverName, first), HandOver::Delivered);
        // Two waiting links and this one make 3. A higher count would mean that a waiting link was
        // delivered again.
        QCOMPARE(links.count(), 3);
    }

    void silentPeerIsDropped()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);

        // The link has no line break, so the receiver keeps waiting for the rest. The timeout of 6
        // seconds must exceed its 3-second limit; the default of 2 seconds would end too early.
        const Exchange result = exchange(m_serverName, {validLink}, 6000);
        QVERIFY2(result.closed, "an unfinished line keeps the connection");
        QCOMPARE(result.answer, QByteArray());
        QCOMPARE(links.count(), 0);
    }

    void socketIsForTheUserOnly()
    {
        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        // The bits of group and others together. Masking with them leaves the owner's rights out
        // of the comparison, which then expects nothing to remain.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::exists(m_serverName));
        QCOMPARE(QFile::permissions(m_serverName) & others, QFile::Permissions());
    }

    void staleSocketIsReplaced()
    {
        QVERIFY(makeStaleSocket(m_serverName));
        // The file exists but nobody accepts, so the sender has to judge by the failed connection
        // and not by the file.
        QCOMPARE(handOverFromThread(m_serverName, QUrl()), HandOver::NoReceiver);

        LocalSocketLinkReceiver receiver;
        // Binding to a path that exists fails, so listen() succeeds here only if the leftover file
        // is cleared first.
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
            // The counterpart to the stale socket: the path exists as well, but somebody answers
            // on it. Replacing the file here would cut the first receiver off from new senders.
            QVERIFY(!second.listen(m_serverName));
            QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::Delivered);
            QCOMPARE(firstLinks.count(), 1);
        }
        // The second one going away leaves the first reachable.
        QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::Delivered);
        QCOMPARE(firstLinks.count(), 2);
    }

    // The uninstaller's request: delivered once the client has stopped
    // listening; one that stays is reported, and so is no client at all.
    void quitRequestWaitsUntilTheClientIsGone()
    {
        // The same pattern as handOverFromThread(), for the same reason: the receiver has to read
        // the request on this thread. The other thread only reads the server name, which does not
        // change while this one waits.
        auto askFromThread = [this](int timeoutMs) {
            auto result = std::async(std::launch::async, [this, timeoutMs] { return LocalSocketLinkReceiver::askToQuit(m_serverName, timeoutMs); });
            while (result.wait_for(0ms) != std::future_status::ready) {
                QTest::qWait(5);
            }
            return result.get();
        };
        QCOMPARE(askFromThread(1000), HandOver::NoReceiver);

        LocalSocketLinkReceiver receiver;
        QVERIFY(receiver.listen(m_serverName));
        QSignalSpy links(&receiver, &LinkReceiver::linkReceived);
        QSignalSpy quits(&receiver, &LocalSocketLinkReceiver::quitRequested);
        // The request arrives and the signal is emitted, but nothing is connected that would close
        // the receiver. It still listens after 1000 ms, which counts as a refusal.
        QCOMPARE(askFromThread(1000), HandOver::Refused);
        QCOMPARE(quits.count(), 1);

        // Now the request itself stops the listening, so the call can return well before its limit
        // of 5000 ms. The spy counts this second request too, which makes 2.
        connect(&receiver, &LocalSocketLinkReceiver::quitRequested, &receiver, &LocalSocketLinkReceiver::close);
        QCOMPARE(askFromThread(5000), HandOver::Delivered);
        QCOMPARE(quits.count(), 2);
        QCOMPARE(links.count(), 0);
    }

    void noReceiver()
    {
        QCOMPARE(handOverFromThread(m_serverName, QUrl::fromEncoded(validLink)), HandOver::NoReceiver);
        {
            LocalSocketLinkReceiver receiver;
            // The receiver goes out of scope at once. The same name must then give the same result
            // as one that was never used.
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
        // One byte too long gives exit code 1, while the client that was already running must not
        // be affected, as the last check of the test confirms.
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
        // Blocking this thread is fine here, because the receiver is in another process and has
        // its own event loop.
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

    // The real client started a second time, by a launcher that gave it an
    // activation token: the token goes over with the link or the request for
    // the window; one that is not well-formed stays behind and the rest
    // still goes. This test plays the running client.
    void laterStartHandsOverItsActivationToken_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Optional, because a variable that is not set is a different case from one that is set to
        // a token.
        QTest::addColumn<std::optional<QString>>("environment"); // XDG_ACTIVATION_TOKEN, if set
        QTest::addColumn<QString>("token"); // what the running client receives

        const QString token = u"e0b8f4c2-6d1a-4b7e-9a3f-1c2d3e4f5a6b"_s;
        QTest::addRow("window") << QStringList{} << std::optional(token) << token;
        QTest::addRow("link") << QStringList{QString::fromLatin1(validLink)} << std::optional(token) << token;
        QTest::addRow("no token") << QStringList{} << std::optional<QString>() << QString();
        // The start still succeeds and the link arrives with an empty token, so a bad token costs
        // only itself.
        QTest::addRow("token over its cap") << QStringList{QString::fromLatin1(validLink)} << std::optional(QString(tokenCap + 1, u't')) << QString();
        QTest::addRow("control character in the token") << QStringList{} << std::optional(u"tok"_s + QChar(0x1b) + u"en"_s) << QString();
    }

    void laterStartHandsOverItsActivationToken()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, environment);
        QFETCH(QString, token);

        QTemporaryDir home;
        const QString runtime = home.path() + u"/runtime"_s;
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Uses a directory of its own and not that of the first client, which may be running and
        // would hold the socket there.
        LocalSocketLinkReceiver running;
        QVERIFY(running.listen(runtime + u"/tovana-links"_s));
        QSignalSpy links(&running, &LinkReceiver::linkReceived);
        QSignalSpy activations(&running, &LocalSocketLinkReceiver::activationRequested);

        QProcessEnvironment processEnvironment = clientEnvironment();
        processEnvironment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        // A desktop that started the test may have set this variable, and clientEnvironment()
        // copies it. Left in place it would supply a token in the row that expects none.
        processEnvironment.remove(u"XDG_ACTIVATION_TOKEN"_s);
        if (environment) {
            processEnvironment.insert(u"XDG_ACTIVATION_TOKEN"_s, *environment);
        }
        QProcess later;
        later.setProcessEnvironment(processEnvironment);
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        // Created before the start, so that a process that ends quickly is not missed.
        QSignalSpy finished(&later, &QProcess::finished);
        later.start(QStringLiteral(TOVANA_EXECUTABLE), arguments);
        // Not waitForFinished(): this thread's event loop must answer the hand-over.
        QVERIFY(finished.wait(10000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);

        if (arguments.isEmpty()) {
            QCOMPARE(links.count(), 0);
            QCOMPARE(activations.count(), 1);
            QCOMPARE(activations.at(0).at(0).toString(), token);
        } else {
            QCOMPARE(activations.count(), 0);
            QCOMPARE(links.count(), 1);
            QCOMPARE(links.at(0).at(0).toUrl().toEncoded(), validLink);
            QCOMPARE(links.at(0).at(1).toString(), token);
        }
    }

    // A client that can neither take links nor hand its start to a running
    // one ends instead of running as a second client. Here the socket's path
    // is longer than a socket address may be.
    void noSecondClientWithoutTheSocket()
    {
        QTemporaryDir home;
        // The directory name alone has 120 characters, more than the 108 bytes that Linux has for
        // a socket address. It is still a valid file name, so the directory can be made and only
        // the socket fails.
        const QString runtime = home.path() + u'/' + QString(120, u'r');
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = clientEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);

        QProcess client;
        client.setProcessEnvironment(environment);
        // The output is not forwarded as in the other tests, since the check at the end reads the
        // error message from it.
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

    // What the uninstaller runs before it removes the files: the running
    // client ends, and the command returns only after it is gone. Last: the
    // client started for the tests above is what ends.
    void uninstallEndsTheRunningClient()
    {
        // Uses the client of the earlier tests, or starts one when this test runs alone.
        QVERIFY(startFirstClient());
        QProcess uninstall;
        uninstall.setProcessEnvironment(clientEnvironment());
        uninstall.start(QStringLiteral(TOVANA_EXECUTABLE), {u"--uninstall"_s});
        QVERIFY(uninstall.waitForFinished(30000));
        // Asked directly after the command has returned and without another attempt, which is what
        // checks that it waited for the client to stop listening.
        QCOMPARE(handOverFromThread(clientServerName(), QUrl()), HandOver::NoReceiver);
        // Its end may already have been seen while the hand-over above waited.
        QTRY_COMPARE_WITH_TIMEOUT(m_firstClient->state(), QProcess::NotRunning, 5000);
        QCOMPARE(m_firstClient->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_firstClient->exitCode(), 0);
    }
};

// Provides an event loop without a graphical application, which is enough since the windows belong
// to the client processes.
QTEST_GUILESS_MAIN(LinkReceiverTest)
#include "tst_linkreceiver.moc"
