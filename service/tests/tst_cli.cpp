/*
 * Starts the service binary as a child process and checks what its operator sees: printed JSON,
 * exit codes, complaints, file permissions and the answers of a running server. run() handles
 * commands that end by themselves, Served keeps a `serve` process going and sends requests to it,
 * and Demo turns the output of `seed-demo` into credentials for them. A test that needs accounts
 * seeds a temporary directory first, then starts `serve` on it, and reads the port from the first
 * output line before it connects. Tests on durability and limits use signals and real processes,
 * so they run on Unix only.
 */
#include "streamclient.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

// The tovana-service binary as an operator uses it.
class CliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addAppPrintsIdAndKey();
    void usageErrors_data();
    void usageErrors();
    void seededServiceWorksEndToEnd();
    void acceptedMessagesAreReportedWhenAsked();
    void acknowledgedEventsSurviveAKill();
    void replayWindowFollowsTheOptions();
    void pkcePrintsAMatchingPair();
    void existingDataIsMadePrivate();
    void staysResponsiveAtTheDescriptorLimit();

private:
    // What one finished command left behind. An exit code of -1 stands for a crash, so it cannot
    // be mistaken for the 0, 1 or 2 that the tests expect.
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    static Run run(const QStringList &arguments);
};

namespace
{

// `serve` on a data directory at a free port, and a client for it.
struct Served {
    // If a check fails and the test returns early, the QProcess destructor kills the running
    // service and no stray process stays behind.
    QProcess process;
    QString base;
    QNetworkAccessManager network;

    bool start(const QString &data, const QStringList &options = {})
    {
        network.setProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system choose a free port, so tests do not collide with each other or
        // with a service already running. The caller's options come after the fixed ones.
        process.start(QStringLiteral(TOVANA_SERVICE_BINARY), QStringList{u"serve"_s, u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s} + options);
        if (!process.waitForStarted())
            return false;
        QDeadlineTimer deadline(10000);
        // Output may arrive in pieces, so one readyRead is not enough; the loop goes on until a
        // whole line is there or 10 s have passed.
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(100);
        const QString firstLine = QString::fromUtf8(process.readLine()).trimmed();
        const QRegularExpressionMatch match = QRegularExpression(u"^listening on (http://127\\.0\\.0\\.1:\\d+)$"_s).match(firstLine);
        // Without a match this is an empty string, and start() returns false, so callers must
        // check the result before they use `base`.
        base = match.captured(1);
        return match.hasMatch();
    }

    std::pair<int, QJsonObject> post(const QString &path, const QJsonObject &body, const QString &bearer = {})
    {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        // Owned here and deleted on return, after the returned pair has been built from it.
        // Without an answer within 15 s the status is 0 and the object empty.
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        finished.wait(15000);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    }

    std::unique_ptr<StreamClient> stream(const QString &bearer, const QByteArray &lastEventId = {})
    {
        // The request belongs to this object's network manager, so the Served should outlive the
        // client. Should it go first, the reply is deleted with it and the client's pointer
        // becomes null.
        return std::make_unique<StreamClient>(network, QUrl(base + u"/api/v1/messages/stream"_s), bearer, lastEventId);
    }
};

// The demo account and application of a freshly seeded data directory.
struct Demo {
    QString account;
    QString email;
    QString password;
    QString senderKey;

    static Demo from(const QByteArray &seedOutput)
    {
        // Missing fields become empty strings, so output that is not the expected JSON shows up
        // only when the credentials are used. The tests check the exit code of the seeding first
        // for that reason.
        const QJsonObject demo = QJsonDocument::fromJson(seedOutput).object();
        const QJsonObject account = demo.value(u"account"_s).toObject();
        return {account.value(u"account"_s).toString(), account.value(u"email"_s).toString(), account.value(u"password"_s).toString(),
                demo.value(u"application"_s).toObject().value(u"sender_key"_s).toString()};
    }

    QString signIn(Served &service) const
    {
        // A failed sign-in returns an empty token.
        const QJsonObject answer = service.post(u"/api/v1/auth/login"_s, {{u"login"_s, email}, {u"password"_s, password}}).second;
        return answer.value(u"data"_s).toObject().value(u"access_token"_s).toString();
    }

    int send(Served &service, const QString &title) const
    {
        // The sender key authorises this request, not the account's access token: it acts as the
        // application, not as the user.
        return service.post(u"/api/v1/notifications"_s, {{u"account"_s, account}, {u"title"_s, title}}, senderKey).first;
    }
};

} // namespace

CliTest::Run CliTest::run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TOVANA_SERVICE_BINARY), arguments);
    if (!process.waitForFinished(30000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(), process.readAllStandardError()};
}

void CliTest::addAppPrintsIdAndKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The directory inside the temporary one does not exist yet, so the command has to create it.
    const QString data = dir.filePath(u"data"_s);
    const Run result = run({u"add-app"_s, u"--data"_s, data, u"--name"_s, u"构建机器人"_s, u"--description"_s, u"每次构建的结果"_s, u"--redirect-uri"_s,
                            u"buildbot://done"_s, u"--redirect-uri"_s, u"https://ci.example.com/cb"_s});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject app = QJsonDocument::fromJson(result.out).object();
    QVERIFY2(app.value(u"client_id"_s).toString().startsWith(u"app_"_s), result.out.constData());
    QVERIFY(app.value(u"sender_key"_s).toString().size() >= 43);
    QCOMPARE(app.value(u"name"_s).toString(), u"构建机器人"_s);
    // Both addresses must be there in the order in which they were given, since JSON arrays
    // compare element by element.
    QCOMPARE(app.value(u"redirect_uris"_s).toArray(), (QJsonArray{u"buildbot://done"_s, u"https://ci.example.com/cb"_s}));

    // A second application gets its own id and key.
    const Run second = run({u"add-app"_s, u"--data"_s, data, u"--name"_s, u"另一个"_s, u"--redirect-uri"_s, u"other://cb"_s});
    // The same data directory is used again, so this also shows that existing data can be opened
    // and added to.
    QCOMPARE(second.exitCode, 0);
    const QJsonObject other = QJsonDocument::fromJson(second.out).object();
    QVERIFY(other.value(u"client_id"_s) != app.value(u"client_id"_s));
    QVERIFY(other.value(u"sender_key"_s) != app.value(u"sender_key"_s));
}

void CliTest::usageErrors_data()
{
    // "<dir>" stands for a data directory that usageErrors() fills in, because a new temporary one
    // is made for each row. The complaint need only be part of the error output.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");

    QTest::addRow("no command") << QStringList{} << u"no command given"_s;
    QTest::addRow("unknown command") << QStringList{u"launch"_s} << u"unknown command 'launch'"_s;
    QTest::addRow("add-app without name") << QStringList{u"add-app"_s, u"--data"_s, u"<dir>"_s, u"--redirect-uri"_s, u"a://b"_s} << u"--name is required"_s;
    QTest::addRow("add-app without redirect") << QStringList{u"add-app"_s, u"--data"_s, u"<dir>"_s, u"--name"_s, u"n"_s} << u"--redirect-uri is required"_s;
    QTest::addRow("add-app with relative redirect") << QStringList{u"add-app"_s, u"--data"_s, u"<dir>"_s, u"--name"_s, u"n"_s, u"--redirect-uri"_s, u"/cb"_s}
                                                    << u"not an absolute URI"_s;
    // An address that ends in a fragment is refused with the same words as a relative one,
    // although it has a scheme.
    QTest::addRow("add-app with fragment in redirect")
        << QStringList{u"add-app"_s, u"--data"_s, u"<dir>"_s, u"--name"_s, u"n"_s, u"--redirect-uri"_s, u"a://b#c"_s} << u"not an absolute URI"_s;
    QTest::addRow("unknown option") << QStringList{u"add-app"_s, u"--colour"_s, u"red"_s} << u"Unknown option"_s;
    QTest::addRow("serve without data") << QStringList{u"serve"_s} << u"--data is required"_s;
    QTest::addRow("serve with bad listen") << QStringList{u"serve"_s, u"--data"_s, u"<dir>"_s, u"--listen"_s, u"8080"_s} << u"--listen wants HOST:PORT"_s;
    // One below the smallest allowed number. The next row is one above the largest: 8760 is 365
    // times 24 hours, so 8761 just fails.
    QTest::addRow("serve replaying no events") << QStringList{u"serve"_s, u"--data"_s, u"<dir>"_s, u"--replay-events"_s, u"0"_s}
                                               << u"--replay-events wants 1 to 1000000"_s;
    QTest::addRow("serve replaying beyond a year") << QStringList{u"serve"_s, u"--data"_s, u"<dir>"_s, u"--replay-hours"_s, u"8761"_s}
                                                   << u"--replay-hours 1 to 8760"_s;
    QTest::addRow("seed-demo with relative redirect") << QStringList{u"seed-demo"_s, u"--data"_s, u"<dir>"_s, u"--redirect-uri"_s, u"/cb"_s}
                                                      << u"not an absolute URI"_s;
    // Five characters, against the minimum of eight that registration over HTTP asks for as well.
    QTest::addRow("seed-demo with short password") << QStringList{u"seed-demo"_s, u"--data"_s, u"<dir>"_s, u"--password"_s, u"short"_s}
                                                   << u"--password needs at least 8 characters"_s;
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    arguments.replaceInStrings(u"<dir>"_s, dir.filePath(u"data"_s));

    const Run result = run(arguments);
    // 2 means that the command line was wrong. A command that was understood but refused, such as
    // seeding twice, ends with 1.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(QString::fromUtf8(result.err).contains(complaint), result.err.constData());
    // Scripts read JSON from standard output, so complaints go to standard error only.
    QVERIFY(result.out.isEmpty());

    // A refused seed leaves nothing behind that would refuse the next one.
    if (arguments.value(0) == u"seed-demo"_s)
        QCOMPARE(run({u"seed-demo"_s, u"--data"_s, dir.filePath(u"data"_s)}).exitCode, 0);
}

void CliTest::seededServiceWorksEndToEnd()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    const Run seeded = run({u"seed-demo"_s, u"--data"_s, data});
    QCOMPARE(seeded.exitCode, 0);
    const QJsonObject demo = QJsonDocument::fromJson(seeded.out).object();
    const QJsonObject account = demo.value(u"account"_s).toObject();
    const QJsonObject application = demo.value(u"application"_s).toObject();
    QVERIFY(demo.value(u"messages"_s).toInt() >= 4);

    // Seeding twice into the same directory is refused, not duplicated.
    QCOMPARE(run({u"seed-demo"_s, u"--data"_s, data}).exitCode, 1);

    QProcess service;
    service.start(QStringLiteral(TOVANA_SERVICE_BINARY), {u"serve"_s, u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s});
    QVERIFY(service.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(service.canReadLine(), 10000);
    const QString firstLine = QString::fromUtf8(service.readLine()).trimmed();
    const QRegularExpressionMatch match = QRegularExpression(u"^listening on (http://127\\.0\\.0\\.1:\\d+)$"_s).match(firstLine);
    QVERIFY2(match.hasMatch(), qPrintable(firstLine));
    const QString base = match.captured(1);

    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    // Blocks until the answer is there, so the steps below run strictly one after the other.
    auto post = [&](const QString &path, const QJsonObject &body, const QString &bearer) {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(15000);
        // Deletion waits until control is back in the event loop, so the reply can still be read
        // in the next line.
        reply->deleteLater();
        return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    };

    const auto [sentStatus, sent]
        = post(u"/api/v1/notifications"_s, {{u"account"_s, account.value(u"account"_s)}, {u"title"_s, u"来自命令行测试"_s}, {u"level"_s, u"warning"_s}},
               application.value(u"sender_key"_s).toString());
    QCOMPARE(sentStatus, 201);
    // The request did not name its source; the service has to find the application from the sender
    // key.
    QCOMPARE(sent.value(u"data"_s).toObject().value(u"source_name"_s), application.value(u"name"_s));

    const auto [loginStatus, login]
        = post(u"/api/v1/auth/login"_s, {{u"login"_s, account.value(u"email"_s)}, {u"password"_s, account.value(u"password"_s)}}, QString());
    QCOMPARE(loginStatus, 200);
    QCOMPARE(login.value(u"data"_s).toObject().value(u"profile"_s).toObject().value(u"account"_s), account.value(u"account"_s));

    // SIGTERM ends it cleanly: an open event stream gets the end of its
    // body before the service exits.
    QTcpSocket stream;
    // A plain socket shows the raw bytes of the response. QNetworkAccessManager would strip the
    // chunked framing that is checked below.
    stream.connectToHost(QHostAddress::LocalHost, QUrl(base).port());
    QVERIFY(stream.waitForConnected(5000));
    const QString accessToken = login.value(u"data"_s).toObject().value(u"access_token"_s).toString();
    stream.write("GET /api/v1/messages/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + accessToken.toLatin1() + "\r\n\r\n");
    QByteArray received;
    // The signal must not be sent before the stream is really open, or the service could exit
    // without having one to finish. The ": connected" line shows that it is.
    while (!received.contains(": connected") && stream.waitForReadyRead(5000))
        received += stream.readAll();
    QVERIFY2(received.contains(": connected"), received.constData());
    ::kill(pid_t(service.processId()), SIGTERM);
    // Reads until the service closes the connection or stays silent for 5 s. The read after the
    // loop picks up bytes that came in together with the close.
    while (stream.state() == QAbstractSocket::ConnectedState && stream.waitForReadyRead(5000))
        received += stream.readAll();
    received += stream.readAll();
    // A chunked body ends with a chunk of length zero. The first line break closes the chunk
    // before it, and a connection that was merely dropped would lack these bytes.
    QVERIFY2(received.endsWith("\r\n0\r\n\r\n"), received.right(40).constData());
    QVERIFY(service.waitForFinished(10000));
    // A process that does not handle SIGTERM is ended by it, and QProcess reports that as a crash.
    // A normal exit therefore means that the service shut itself down.
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
}

// The benchmarks' opt-in line: the id of each accepted message and the
// monotonic milliseconds of its acceptance, on the clock other processes read.
void CliTest::acceptedMessagesAreReportedWhenAsked()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    const Run seeded = run({u"seed-demo"_s, u"--data"_s, data});
    QCOMPARE(seeded.exitCode, 0);
    const QJsonObject demo = QJsonDocument::fromJson(seeded.out).object();

    QProcess service;
    // Starts from the current environment and adds one variable, as setting a bare environment
    // would take away everything else the child inherits.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TOVANA_SERVICE_REPORT_ACCEPTED"_s, u"1"_s);
    service.setProcessEnvironment(environment);
    service.start(QStringLiteral(TOVANA_SERVICE_BINARY), {u"serve"_s, u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s});
    QVERIFY(service.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(service.canReadLine(), 10000);
    const QString firstLine = QString::fromUtf8(service.readLine()).trimmed();
    const QRegularExpressionMatch listening = QRegularExpression(u"^listening on (http://127\\.0\\.0\\.1:\\d+)$"_s).match(firstLine);
    QVERIFY2(listening.hasMatch(), qPrintable(firstLine));

    // Milliseconds as a fraction, on the steady clock. On Linux it counts from the same origin in
    // different processes, so the child's reading can be compared with readings taken here.
    const auto monotonicMs = [] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(listening.captured(1) + u"/api/v1/notifications"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    request.setRawHeader("Authorization", "Bearer " + demo.value(u"application"_s).toObject().value(u"sender_key"_s).toString().toUtf8());
    const QJsonObject message{{u"account"_s, demo.value(u"account"_s).toObject().value(u"account"_s)}, {u"title"_s, u"计时"_s}};
    // Taken before the request is posted, with its partner after the answer is complete. The
    // moment of acceptance has to lie between the two, whatever the delays on either side.
    const double before = monotonicMs();
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(message).toJson()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    const double after = monotonicMs();
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    const QString id = QJsonDocument::fromJson(reply->readAll()).object().value(u"data"_s).toObject().value(u"id"_s).toString();
    QVERIFY(!id.isEmpty());

    // The "listening on" line has already been read, so the report must be the next line on
    // standard output.
    QTRY_VERIFY_WITH_TIMEOUT(service.canReadLine(), 10000);
    const QString report = QString::fromUtf8(service.readLine()).trimmed();
    const QRegularExpressionMatch accepted = QRegularExpression(u"^tovana-service-report accepted (\\S+) (\\d+\\.\\d{3})$"_s).match(report);
    QVERIFY2(accepted.hasMatch(), qPrintable(report));
    // The report must name the same message as the HTTP answer; otherwise a benchmark could not
    // match its times to messages.
    QCOMPARE(accepted.captured(1), id);
    const double at = accepted.captured(2).toDouble();
    QVERIFY2(at >= before && at <= after, qPrintable(u"%1 not within %2..%3"_s.arg(at).arg(before).arg(after)));

    service.terminate();
    QVERIFY(service.waitForFinished(10000));
}

// An event the service acknowledged is on disk before the answer: a client
// that reconnects to the restarted service after a hard kill still gets it.
void CliTest::acknowledgedEventsSurviveAKill()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    const Run seeded = run({u"seed-demo"_s, u"--data"_s, data});
    QCOMPARE(seeded.exitCode, 0);
    const Demo demo = Demo::from(seeded.out);

    // Token and id are kept outside the block because they have to outlive the first service, as
    // they would in a client that stays up while the service goes down.
    QString accessToken;
    QString seenId;
    {
        Served service;
        QVERIFY(service.start(data));
        accessToken = demo.signIn(service);
        QVERIFY(!accessToken.isEmpty());
        auto stream = service.stream(accessToken);
        QVERIFY(stream->waitUntilOpen());
        QCOMPARE(demo.send(service, u"断电之前看到的"_s), 201);
        // The client takes this first event, and its id marks how far it has read.
        const auto seen = stream->next();
        QVERIFY(seen);
        seenId = seen->id;
        // The 201 is the promise under test. The event is not taken from the stream, so the
        // client's position stays before it.
        QCOMPARE(demo.send(service, u"断电之前确认的"_s), 201);
        // kill() sends SIGKILL, which cannot be handled, so nothing can be written on the way out.
        // The crash status checked below confirms that there was no orderly exit.
        service.process.kill();
        QVERIFY(service.process.waitForFinished(10000));
        QCOMPARE(service.process.exitStatus(), QProcess::CrashExit);
    }

    Served restarted;
    QVERIFY(restarted.start(data));
    // The token from before the kill is used without signing in again, so the session has to
    // survive the restart too.
    auto resumed = restarted.stream(accessToken, seenId.toLatin1());
    QVERIFY(resumed->waitUntilOpen());
    // The client had read up to the first event, so the first one to arrive now must be the
    // second: neither a repeat nor a gap.
    const auto missed = resumed->next();
    QVERIFY(missed);
    QCOMPARE(missed->type, u"message.created"_s);
    QCOMPARE(missed->data.value(u"title"_s).toString(), u"断电之前确认的"_s);
    // Ids are compared as numbers, since as text "10" would sort before "9".
    QVERIFY(missed->id.toLongLong() > seenId.toLongLong());
    // The ids go on from where the killed service left them.
    QCOMPARE(demo.send(restarted, u"重启之后"_s), 201);
    const auto after = resumed->next();
    QVERIFY(after);
    QCOMPARE(after->data.value(u"title"_s).toString(), u"重启之后"_s);
    QVERIFY(after->id.toLongLong() > missed->id.toLongLong());

    restarted.process.terminate();
    QVERIFY(restarted.process.waitForFinished(10000));
}

void CliTest::replayWindowFollowsTheOptions()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    const Run seeded = run({u"seed-demo"_s, u"--data"_s, data});
    QCOMPARE(seeded.exitCode, 0);
    const Demo demo = Demo::from(seeded.out);
    Served service;
    // Only the number of events matters in this test: nothing here gets near an hour old.
    QVERIFY(service.start(data, {u"--replay-events"_s, u"2"_s, u"--replay-hours"_s, u"1"_s}));
    const QString accessToken = demo.signIn(service);
    auto live = service.stream(accessToken);
    QVERIFY(live->waitUntilOpen());
    for (const QString &title : {u"一"_s, u"二"_s, u"三"_s})
        QCOMPARE(demo.send(service, title), 201);
    // Only the first of the three events is taken, for its id; the other two stay pending in this
    // client.
    const auto first = live->next();
    QVERIFY(first);

    // Two events held: the first is gone, but not what followed it, so a
    // stream picks up after it. One before it cannot: nothing old, straight to live.
    auto resumed = service.stream(accessToken, first->id.toLatin1());
    // Suppose the three events have the ids 5, 6 and 7, of which 6 and 7 are held. A client at 5
    // has missed just those two and can resume, but a client at 4 also needs 5, which is gone.
    auto late = service.stream(accessToken, QByteArray::number(first->id.toLongLong() - 1));
    QVERIFY(resumed->waitUntilOpen());
    QVERIFY(late->waitUntilOpen());
    // Sent after both streams are open, so both receive it live. It marks the point where replay
    // has to be over.
    QCOMPARE(demo.send(service, u"现在"_s), 201);
    for (const QString &title : {u"二"_s, u"三"_s, u"现在"_s}) {
        const auto next = resumed->next();
        QVERIFY(next);
        QCOMPARE(next->data.value(u"title"_s).toString(), title);
    }
    // The first event on this stream is already the live one. The two that were still held are not
    // sent, as replaying them would hide the gap before them.
    const auto next = late->next();
    QVERIFY(next);
    QCOMPARE(next->data.value(u"title"_s).toString(), u"现在"_s);

    service.process.terminate();
    QVERIFY(service.process.waitForFinished(10000));
}

void CliTest::pkcePrintsAMatchingPair()
{
    const Run first = run({u"pkce"_s});
    QCOMPARE(first.exitCode, 0);
    const QJsonObject pair = QJsonDocument::fromJson(first.out).object();
    const QByteArray verifier = pair.value(u"code_verifier"_s).toString().toLatin1();
    // The length and characters that PKCE allows for a verifier.
    QVERIFY(QRegularExpression(u"^[A-Za-z0-9._~-]{43,128}$"_s).match(QString::fromLatin1(verifier)).hasMatch());
    // Computed here from the printed verifier, so the check does not rely on the command's own
    // arithmetic. The input is the verifier's text, not decoded bytes.
    const QByteArray challenge
        = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(pair.value(u"code_challenge"_s).toString().toLatin1(), challenge);
    QCOMPARE(pair.value(u"code_challenge_method"_s).toString(), u"S256"_s);
    // A second run must print another verifier, because a fixed one would be no secret.
    QVERIFY(QJsonDocument::fromJson(run({u"pkce"_s}).out).object().value(u"code_verifier"_s).toString().toLatin1() != verifier);
}

void CliTest::existingDataIsMadePrivate()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    QCOMPARE(run({u"seed-demo"_s, u"--data"_s, data}).exitCode, 0);
    const QString database = data + u"/tovana.sqlite3"_s;
    // Opened up by hand, or restored from a backup that way.
    QVERIFY(QFile::setPermissions(
        data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    // The database file becomes 0644, after the directory became 0755, so other users on the
    // machine could read both.
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    // Seeding again would be refused here, so add-app serves as the ordinary command that opens
    // existing data and has to tighten the permissions.
    QCOMPARE(run({u"add-app"_s, u"--data"_s, data, u"--name"_s, u"n"_s, u"--redirect-uri"_s, u"a://b"_s}).exitCode, 0);
    // On Unix QFileInfo also reports separate bits for what the current user may do. The mask
    // drops those, which would otherwise spoil the comparison.
    const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The directory ends at 0700 and the file at 0600. The owner's execute bit stays on the
    // directory because it is needed to enter it.
    QCOMPARE(QFileInfo(data).permissions() & everyone, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFileInfo(database).permissions() & everyone, QFile::ReadOwner | QFile::WriteOwner);
}

void CliTest::staysResponsiveAtTheDescriptorLimit()
{
    QTemporaryDir dir;
    QProcess service;
    // A low descriptor limit that the service cannot raise.
    service.setChildProcessModifier([] {
        // Soft and hard limit are both 160, and an unprivileged process may not raise its hard
        // limit. The modifier runs in the child before the binary is loaded, so the test keeps its
        // own limit, which has to allow for the 260 sockets opened below.
        const struct rlimit limit = {160, 160};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    service.start(QStringLiteral(TOVANA_SERVICE_BINARY), {u"serve"_s, u"--data"_s, dir.filePath(u"data"_s), u"--listen"_s, u"127.0.0.1:0"_s});
    QVERIFY(service.waitForStarted());
    QVERIFY(service.waitForReadyRead(10000));
    // The line reads "listening on" and then the URL, so split at spaces the URL is section 2,
    // counted from 0.
    const quint16 port = QUrl(QString::fromUtf8(service.readLine()).trimmed().section(u' ', 2)).port();
    QVERIFY(port > 0);

    // More connections than descriptors, all left idle.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 260; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, port);
        // The result is left unchecked, as connections beyond the limit may be turned away. What
        // counts is the pressure they put on the service.
        held.back()->waitForConnected(1000);
    }
    // Gives the service time to deal with the rush, so that the measurement starts when it should
    // be idle.
    QThread::msleep(300);
    const auto cpuTicks = [pid = service.processId()] {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1LL;
        // The command name stands in parentheses and may contain spaces, so the line is cut after
        // the last closing one. What follows starts at field 3 of the file, which makes index 11
        // field 14, user time, and index 12 field 15, system time.
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong();
    };
    const long long before = cpuTicks();
    QThread::msleep(1000);
    // Ticks used in about one second, divided by ticks per second, give the share of one core: 12
    // ticks at 100 per second are 0.12. A service that kept retrying a failing accept would come
    // close to 1.
    const double cpuShare = double(cpuTicks() - before) / double(sysconf(_SC_CLK_TCK));
    QVERIFY2(cpuShare < 0.3, qPrintable(u"%1 of a core while idle"_s.arg(cpuShare)));

    // A newcomer hears at once that the service is full...
    QTcpSocket newcomer;
    newcomer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(newcomer.waitForConnected(2000));
    QByteArray answer;
    // Nothing is written first, so the refusal has to come without a request. The loop ends when
    // the service closes the connection or after 2 s of silence.
    while (newcomer.waitForReadyRead(2000))
        answer += newcomer.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 503 "), answer.left(80).constData());

    // ...and is served once the others have gone.
    held.clear();
    // Clearing the list closed the sockets on this side only; the service needs a moment to notice
    // and release its descriptors.
    QThread::msleep(300);
    QTcpSocket later;
    later.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(later.waitForConnected(2000));
    // "Connection: close" makes the service end the connection after its answer, so the loop below
    // need not run into its timeout.
    later.write("GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    answer.clear();
    while (later.waitForReadyRead(2000))
        answer += later.readAll();
    // 401 is the normal answer to a request without a token. It shows that requests are handled
    // again, and it needs no account in this unseeded directory.
    QVERIFY2(answer.startsWith("HTTP/1.1 401 "), answer.left(80).constData());

    ::kill(pid_t(service.processId()), SIGTERM);
    QVERIFY(service.waitForFinished(10000));
    // The crowding must leave no lasting harm: the service still shuts down on SIGTERM in an
    // orderly way.
    QCOMPARE(service.exitCode(), 0);
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
