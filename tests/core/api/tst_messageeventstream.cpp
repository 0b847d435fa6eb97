/*
 * Drives the client's event stream end to end: each test scripts answers on the fixture's fake
 * service, lets a Listener ask for items, and checks what arrives and which requests were made. A
 * Listener wraps the asynchronous generator from messageEvents() and runs one Pull coroutine per
 * item, which records an event, the end or a failure in public members. Answers are scripted
 * before the first ask, because asking is what sends the request. Tests then wait for that request
 * to reach the service before they push bytes, stop it or end the stream. Waiting happens in the
 * event loop, so client and service can both make progress.
 */
#include "api/apiexception.h"
#include "api/eventstreamreader.h"
#include "signedinfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <coroutine>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace
{
const QString streamPath = u"/api/v1/messages/stream"_s;
const QString refreshPath = u"/api/v1/auth/refresh"_s;
// The watchdog and a lost connection report this same text; a body that ends in the normal way
// while signed in gives a shorter one without the advice to check the network.
const QString brokenFailure = u"ApiException: 实时连接已断开，请检查网络"_s;
// A line starting with a colon is a comment in an event stream, so these bytes prove the service
// alive without delivering an event.
const QByteArray keepAlive = ": keep-alive\n\n";
// Short heartbeats keep the watchdog's tests quick; the stream gives up after three.
constexpr std::chrono::milliseconds heartbeat = 200ms;
// 3 * 200 ms = 600 ms without a byte, and the waits in the tests below are scaled from it.
constexpr std::chrono::milliseconds silenceLimit = 3 * heartbeat;

// A coroutine that the test may destroy while it waits, as a listener that goes
// away while the stream is idle does. A QCoro task could not be dropped there.
struct Pull {
    struct promise_type {
        Pull get_return_object() { return Pull{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body starts inside the call to pull(), so a result that is ready at once may be
        // stored before the caller gets its Pull back.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Stopping at the end keeps the frame alive for ~Pull() to destroy. If the coroutine ran
        // off its end instead, the frame would free itself and the handle would dangle.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        // Not expected to run, since pull() catches every exception itself and turns it into a
        // failure text.
        void unhandled_exception() { std::terminate(); }
    };

    explicit Pull(std::coroutine_handle<promise_type> handle)
        : m_handle(handle)
    {
    }
    // Empties the source, so that exactly one Pull owns the frame and destroys it. emplace(pull())
    // in ask() relies on this move.
    Pull(Pull &&other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
    {
    }
    // Assigning over a live handle would leak its frame, which is why ask() resets the optional
    // and then emplaces a new value.
    Pull &operator=(Pull &&) = delete;
    ~Pull()
    {
        // destroy() is allowed only on a suspended coroutine: either one waiting inside pull() or
        // one parked at its final suspend point. It also runs the destructors of the frame's
        // locals.
        if (m_handle) {
            m_handle.destroy();
        }
    }

private:
    std::coroutine_handle<promise_type> m_handle;
};

// Listens to one stream the way the message center does: one item at a time,
// each asked for only after the previous one arrived.
class Listener
{
public:
    explicit Listener(ApiClient *api)
        : m_events(api->messageEvents())
    {
    }

    // Asks for the next item, unless that is still on its way.
    void ask()
    {
        // While a pull is pending this does nothing, so a next() that timed out can be followed by
        // another next() that waits for the same item and skips none.
        if (!m_waiting) {
            // Set before pull() is called, because the coroutine may finish within that call and
            // clear the flag; setting it afterwards would leave the listener waiting for good.
            m_waiting = true;
            // Forgets the previous event, so that after an end or a failure an empty `event` shows
            // that nothing new was delivered.
            event.reset();
            m_pull.reset();
            m_pull.emplace(pull());
        }
    }

    // Asks for the next item and waits up to `ms` for it: true when an event,
    // the end or a failure has arrived.
    [[nodiscard]] bool next(int ms = 5000)
    {
        ask();
        // Runs the event loop until pull() clears the flag. On a timeout the pull stays pending
        // and nothing is cancelled.
        return QTest::qWaitFor([this] { return !m_waiting; }, ms);
    }

    // Drops the stream, wherever it is.
    void cancel()
    {
        // The iterator goes before the generator it walks. If a pull was pending, m_waiting stays
        // true, so a later ask() does nothing: a listener cancelled during a wait is finished.
        m_iterator.reset();
        m_events = {};
    }

    std::optional<MessageEvent> event;
    // True only when the generator ended without an exception, which is the signed-out case and
    // not a failure.
    bool completed = false;
    QString failure; // "ApiException: <message>", "StreamFormatError" or "other"
    // Whether the ApiException carried a status code. The stream's errors are expected to carry
    // none, even when their text quotes an HTTP status.
    bool failureHasStatus = false;

private:
    Pull pull()
    {
        try {
            // The first pull starts the generator with begin(); the later ones advance the stored
            // iterator, which runs the stream on to its next item.
            if (m_iterator) {
                co_await ++*m_iterator;
            } else {
                m_iterator.emplace(co_await m_events.begin());
            }
            if (*m_iterator == m_events.end()) {
                completed = true;
            } else {
                event = **m_iterator;
            }
        } catch (const ApiException &error) {
            failure = u"ApiException: "_s + error.message();
            failureHasStatus = error.statusCode().has_value();
        } catch (const StreamFormatError &) {
            failure = u"StreamFormatError"_s;
        } catch (...) {
            // Neither of the stream's own error types: this is what a listener sees when the
            // client is destroyed under it.
            failure = u"other"_s;
        }
        // Comes last, after the result is stored, because next() returns as soon as it sees the
        // flag cleared.
        m_waiting = false;
    }

    // The pull is declared first so that the stream is destroyed before it.
    std::optional<Pull> m_pull;
    QCoro::AsyncGenerator<MessageEvent> m_events;
    // Empty until the first begin() has answered. Declared after m_events so that it is destroyed
    // before the generator.
    std::optional<QCoro::AsyncGeneratorIterator<MessageEvent>> m_iterator;
    bool m_waiting = false;
};

QString idOf(const std::optional<MessageEvent> &event)
{
    // A placeholder for "no event" lets the comparison macros poll the id without dereferencing an
    // empty optional.
    return event ? event->message.id() : u"(none)"_s;
}

QByteArray createdEvent(const char *id)
{
    // The id is pasted in without JSON escaping, so it must not contain quotes or backslashes. The
    // bare event name "message" is reported by the client as "message.created".
    return "event: message\ndata: {\"id\":\"" + QByteArray(id) + "\"}\n\n";
}
}

// Lets a list of answers serve as a table column, as "streamAnswers" does in
// endsWithOneError_data().
Q_DECLARE_METATYPE(QList<FakeService::Answer>)

// The realtime stream against the fake service over HTTP: its request, how it
// delivers events, the single reconnect after a refresh, and how it ends.
class MessageEventStreamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversEventsAsTheyArrive()
    {
        SignedInFixture f;
        f.service.script("GET", streamPath, FakeService::stream());
        Listener listener(f.api.get());

        listener.ask();
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
        const FakeService::Request request = f.service.requestsTo(streamPath).constFirst();
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.headers.value("accept"), "text/event-stream");
        QCOMPARE(request.headers.value("cache-control"), "no-cache");
        QCOMPARE(request.headers.value("authorization"), "Bearer A1");
        QVERIFY(!request.headers.contains("content-type"));

        // Cuts the stream inside the word "message". No event may come of it, and the pull left
        // pending by the 300 ms timeout then receives the event once the rest arrives.
        f.service.pushToStreams("event: mess");
        QVERIFY(!listener.next(300));
        f.service.pushToStreams("age\ndata: {\"id\":\"1\"}\n\n");
        QVERIFY(listener.next());
        QCOMPARE(listener.event->type, u"message.created"_s);
        QCOMPARE(idOf(listener.event), u"1"_s);

        // Two events in one chunk and the start of a third, cut inside a character.
        f.service.pushToStreams(createdEvent("2") + "event: message.read\ndata: {\"id\":\"3\"}\nevent: message.deleted\ndata: {\"id\":\"\xe2\x82");
        // Both complete events came in one chunk, yet each ask yields just one. The second is
        // followed directly by the next "event:" line, so the newline after its data is enough to
        // deliver it, with no blank line.
        QVERIFY(listener.next());
        QCOMPARE(idOf(listener.event), u"2"_s);
        QVERIFY(listener.next());
        QCOMPARE(listener.event->type, u"message.read"_s);
        QCOMPARE(idOf(listener.event), u"3"_s);
        QVERIFY(!listener.next(300));
        // Adds the last byte of the three-byte character E2 82 AC, U+20AC. Decoding each chunk on
        // its own would have spoiled it, so bytes must be joined up to the line end before they
        // are decoded.
        f.service.pushToStreams("\xac\"}\n");
        QVERIFY(listener.next());
        QCOMPARE(listener.event->type, u"message.deleted"_s);
        QCOMPARE(idOf(listener.event), u"\u20ac"_s);
        QCOMPARE(f.service.requestsTo(streamPath).size(), 1);
    }

    void reconnectsOnceWithTheRefreshedToken()
    {
        SignedInFixture f;
        // Answers for one path are used in the order they were scripted: the first attempt gets
        // the 401, the second the open stream.
        f.service.script("GET", streamPath, FakeService::error(401, u"expired"_s));
        f.service.script("GET", streamPath, FakeService::stream());
        f.service.script("POST", refreshPath, FakeService::tokens(u"A2"_s, u"R2"_s));
        Listener listener(f.api.get());

        listener.ask();
        // The event is pushed only after the second attempt has arrived, since before that no
        // stream is open to carry it.
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 2);
        f.service.pushToStreams(createdEvent("1"));
        QVERIFY(listener.next());
        QCOMPARE(idOf(listener.event), u"1"_s);

        const QList<FakeService::Request> attempts = f.service.requestsTo(streamPath);
        QCOMPARE(attempts.size(), 2);
        QCOMPARE(attempts.at(0).headers.value("authorization"), "Bearer A1");
        QCOMPARE(attempts.at(1).headers.value("authorization"), "Bearer A2");
        QCOMPARE(f.service.requestsTo(refreshPath).size(), 1);
    }

    void endsWithOneError_data()
    {
        QTest::addColumn<QList<FakeService::Answer>>("streamAnswers");
        QTest::addColumn<FakeService::Answer>("refreshAnswer");
        // How many events arrive before the failure; "attempts" counts the requests for the
        // stream, a retry included.
        QTest::addColumn<int>("events");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("attempts");

        const FakeService::Answer tokens = FakeService::tokens(u"A2"_s, u"R2"_s);
        // A complete answer and not an open stream: its body ends right after the one event.
        const FakeService::Answer ended{200, createdEvent("1")};
        QTest::addRow("a status outside 2xx, with its body as sent")
            << QList<FakeService::Answer>{{503, "busy"}} << tokens << 0 << u"ApiException: 实时连接失败 (503) busy"_s << 1;
        // A refresh buys one more attempt and no third: 401, refresh, 401 gives two stream
        // requests, and the error quotes the body of the second.
        QTest::addRow("a second 401 after the refresh")
            << QList<FakeService::Answer>{{401, "expired"}, {401, "still expired"}} << tokens << 0 << u"ApiException: 实时连接失败 (401) still expired"_s << 2;
        QTest::addRow("a refused refresh") << QList<FakeService::Answer>{{401, "expired"}} << FakeService::error(401, u"revoked"_s) << 0
                                           << u"ApiException: 登录状态已失效"_s << 1;
        QTest::addRow("the body ending while signed in") << QList<FakeService::Answer>{ended} << tokens << 1 << u"ApiException: 实时连接已断开"_s << 1;
        // The sound event in front of the bad line is still delivered, and only then does the
        // format error surface, not wrapped in an ApiException.
        QTest::addRow("a malformed body, as the format error itself")
            << QList<FakeService::Answer>{{200, createdEvent("1") + "event: message\ndata: {oops}\n"}} << tokens << 1 << u"StreamFormatError"_s << 1;
    }

    void endsWithOneError()
    {
        QFETCH(QList<FakeService::Answer>, streamAnswers);
        QFETCH(FakeService::Answer, refreshAnswer);
        QFETCH(int, events);
        QFETCH(QString, failure);
        QFETCH(int, attempts);

        SignedInFixture f;
        for (const FakeService::Answer &answer : std::as_const(streamAnswers)) {
            f.service.script("GET", streamPath, answer);
        }
        f.service.script("POST", refreshPath, refreshAnswer);
        Listener listener(f.api.get());

        // Takes the expected events first, so that the next item after them must be the failure.
        for (int i = 0; i < events; ++i) {
            QVERIFY(listener.next());
            QVERIFY(listener.event);
        }
        QVERIFY(listener.next());
        QVERIFY(!listener.event);
        QCOMPARE(listener.failure, failure);
        // The status appears in the message text only, so callers cannot branch on statusCode()
        // for stream errors.
        QVERIFY(!listener.failureHasStatus);
        QCOMPARE(f.service.requestsTo(streamPath).size(), attempts);
    }

    void networkFailuresSayTheConnectionBroke_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::addRow("no connection at all") << true;
        QTest::addRow("the service stopping mid-stream") << false;
    }

    void networkFailuresSayTheConnectionBroke()
    {
        QFETCH(bool, stopFirst);
        SignedInFixture f;
        f.service.script("GET", streamPath, FakeService::stream());
        if (stopFirst) {
            // Stopped before the listener asks, so the very first connection attempt fails.
            f.service.stop();
        }
        Listener listener(f.api.get());
        if (!stopFirst) {
            listener.ask();
            QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
            // Half an event is on its way when the connection breaks; it is not delivered.
            f.service.pushToStreams(createdEvent("1") + "event: message\ndata: {\"id\":\"2\"}");
            QVERIFY(listener.next());
            QCOMPARE(idOf(listener.event), u"1"_s);
            f.service.stop();
        }
        QVERIFY(listener.next());
        QVERIFY(!listener.event);
        QCOMPARE(listener.failure, u"ApiException: 实时连接已断开，请检查网络"_s);
    }

    void silenceEndsTheStreamAsBroken_data()
    {
        QTest::addColumn<FakeService::Answer>("streamAnswer");
        QTest::addColumn<int>("events");

        // Every row begins with a keep-alive, because the watchdog starts to count only after it
        // has seen one.
        QTest::addRow("silence after the first keep-alive") << FakeService::Answer{200, keepAlive, false, true} << 0;
        QTest::addRow("silence after an event") << FakeService::Answer{200, keepAlive + createdEvent("1"), false, true} << 1;
        QTest::addRow("silence in the middle of an event")
            << FakeService::Answer{200, keepAlive + createdEvent("1") + "event: message\ndata: {", false, true} << 1;
    }

    void silenceEndsTheStreamAsBroken()
    {
        QFETCH(FakeService::Answer, streamAnswer);
        QFETCH(int, events);
        SignedInFixture f;
        f.api->setHeartbeatPeriod(heartbeat);
        f.service.script("GET", streamPath, streamAnswer);
        // Created before the request, so that a close by the client cannot slip past it.
        QSignalSpy closed(&f.service, &FakeService::streamClosedByClient);
        Listener listener(f.api.get());

        // Started before the request, so it runs at least as long as the watchdog does.
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        listener.ask();
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
        if (events > 0) {
            // Waits for the first event without asking for another; the next() below then asks for
            // the item that must turn out to be the failure. With no events, next() goes on
            // waiting for the first item.
            QTRY_COMPARE(idOf(listener.event), u"1"_s);
        }
        QVERIFY(listener.next());
        // Qt's coarse timers may fire a twentieth early.
        QCOMPARE_GE(sinceAsked.elapsed(), silenceLimit.count() * 19 / 20);
        QVERIFY(!listener.event);
        QCOMPARE(listener.failure, brokenFailure);
        QVERIFY(!listener.failureHasStatus);
        if (streamAnswer.streamed && !streamAnswer.held) {
            // wait() notices only signals that are still to come, so a close that has already been
            // recorded is checked first.
            QVERIFY(closed.count() == 1 || closed.wait());
        }
        // Silence ends the stream for good; the client does not open a second one by itself.
        QCOMPARE(f.service.requestsTo(streamPath).size(), 1);
    }

    // The body ends while the listener still holds its last event: the end
    // announced itself then, and the next ask finds it instead of waiting for
    // news that already came.
    void anEndWhileTheListenerHoldsAnEventIsFound()
    {
        SignedInFixture f;
        f.service.script("GET", streamPath, FakeService::stream());
        Listener listener(f.api.get());
        listener.ask();
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
        f.service.pushToStreams(createdEvent("1"));
        QTRY_COMPARE(idOf(listener.event), u"1"_s);
        f.service.endStreams();
        // Gives the end time to reach the client while no pull is waiting for it.
        QTest::qWait(300);
        QVERIFY(listener.next(2000));
        QCOMPARE(listener.failure, u"ApiException: 实时连接已断开"_s);
    }

    // A service that sends no keep-alive is never taken for dead for being
    // quiet, however long: nothing else would tell a quiet stream from a dead one.
    void withoutKeepAlivesSilenceIsNoFailure_data()
    {
        QTest::addColumn<FakeService::Answer>("streamAnswer");
        QTest::addColumn<int>("events");

        FakeService::Answer unanswered = FakeService::stream();
        // A held answer is not sent until it is released, so this request gets no response at all.
        unanswered.held = true;
        QTest::addRow("no answer to the request") << unanswered << 0;
        QTest::addRow("an answer whose body never starts") << FakeService::stream() << 0;
        QTest::addRow("an event, then nothing") << FakeService::Answer{200, createdEvent("1"), false, true} << 1;
    }

    void withoutKeepAlivesSilenceIsNoFailure()
    {
        QFETCH(FakeService::Answer, streamAnswer);
        QFETCH(int, events);
        SignedInFixture f;
        f.api->setHeartbeatPeriod(heartbeat);
        f.service.script("GET", streamPath, streamAnswer);
        Listener listener(f.api.get());
        listener.ask();
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
        if (events > 0) {
            QTRY_COMPARE(idOf(listener.event), u"1"_s);
            // Asks again, so that a pull is waiting through the silence just as in the rows
            // without events.
            listener.ask();
        }
        // 3 * 600 ms = 1800 ms, three times what an armed watchdog would allow.
        QTest::qWait(3 * silenceLimit.count());
        QVERIFY(listener.failure.isEmpty());
        QVERIFY(!listener.completed);
        // Without a response there is no open stream to push a keep-alive on, so the row ends
        // here.
        if (streamAnswer.held) {
            return;
        }

        // The first keep-alive arms the watchdog.
        f.service.pushToStreams(keepAlive);
        QTRY_VERIFY_WITH_TIMEOUT(!listener.failure.isEmpty(), 5 * silenceLimit.count());
        QCOMPARE(listener.failure, brokenFailure);
    }

    void anyBytesKeepTheStreamOpen_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<int>("events");

        QTest::addRow("heartbeat comments") << QByteArrayList(12, keepAlive) << 0;
        QByteArrayList trickle{keepAlive};
        const QByteArray event = createdEvent("2");
        // The event is 33 bytes, so steps of 3 give 11 chunks, 12 with the keep-alive in front
        // that arms the watchdog. At 100 ms each this lasts about 1200 ms, as long as the 12
        // comments of the other row.
        for (qsizetype at = 0; at < event.size(); at += 3) {
            trickle.append(event.mid(at, 3));
        }
        QTest::addRow("an event arriving a few bytes at a time") << trickle << 1;
    }

    void anyBytesKeepTheStreamOpen()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(int, events);
        SignedInFixture f;
        f.api->setHeartbeatPeriod(heartbeat);
        f.service.script("GET", streamPath, FakeService::stream());
        Listener listener(f.api.get());
        listener.ask();
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);

        // The bytes together take well over the silence limit, no gap comes near it.
        QElapsedTimer sinceLastBytes;
        for (const QByteArray &chunk : std::as_const(chunks)) {
            QTest::qWait(100);
            f.service.pushToStreams(chunk);
            // start() begins afresh at each chunk, so after the loop the timer counts from the
            // last bytes sent.
            sinceLastBytes.start();
        }
        // Guards the table itself: with 1200 ms against 900 ms the test means something, while a
        // shorter list of chunks could pass without ever reaching the limit.
        QVERIFY(chunks.size() * 100 > 1.5 * silenceLimit.count());
        QVERIFY(listener.failure.isEmpty());
        if (events > 0) {
            QTRY_COMPARE(idOf(listener.event), u"2"_s);
        }

        // Once the bytes stop, the watchdog still ends it.
        QVERIFY(listener.next());
        QCOMPARE_GE(sinceLastBytes.elapsed(), silenceLimit.count() * 19 / 20);
        QCOMPARE(listener.failure, brokenFailure);
        QCOMPARE(f.service.requestsTo(streamPath).size(), 1);
    }

    void completesOnceSignedOut_data()
    {
        QTest::addColumn<bool>("signedInAtStart");
        QTest::addRow("signed out before listening") << false;
        QTest::addRow("signed out before the body ended") << true;
    }

    void completesOnceSignedOut()
    {
        QFETCH(bool, signedInAtStart);
        SignedInFixture f(signedInAtStart);
        f.service.script("GET", streamPath, FakeService::stream());
        Listener listener(f.api.get());
        if (signedInAtStart) {
            listener.ask();
            QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
            // The session must be cleared before the body ends. The same end while signed in is a
            // failure, as endsWithOneError_data() shows.
            awaitTask(f.session->clear());
            f.service.endStreams();
        }
        QVERIFY(listener.next());
        QVERIFY(listener.completed);
        QVERIFY(listener.failure.isEmpty());
        // Signed out from the start, the client completes without sending any request.
        QCOMPARE(f.service.requestsTo(streamPath).size(), signedInAtStart ? 1 : 0);
    }

    void cancellingClosesTheConnection_data()
    {
        QTest::addColumn<bool>("waitingForMore");
        QTest::addRow("right after an event") << false;
        QTest::addRow("while waiting for the next") << true;
    }

    void cancellingClosesTheConnection()
    {
        QFETCH(bool, waitingForMore);
        SignedInFixture f;
        f.service.script("GET", streamPath, FakeService::stream());
        QSignalSpy closed(&f.service, &FakeService::streamClosedByClient);
        Listener listener(f.api.get());
        listener.ask();
        QTRY_COMPARE(f.service.requestsTo(streamPath).size(), 1);
        f.service.pushToStreams(createdEvent("1"));
        QVERIFY(listener.next());
        if (waitingForMore) {
            // The timeout leaves a pull suspended inside the generator, so cancel() drops the
            // stream in the middle of a wait.
            QVERIFY(!listener.next(300));
        }

        listener.cancel();
        QVERIFY(closed.wait());
        // Nothing of the dropped stream runs on: no reconnect, no late delivery.
        f.service.pushToStreams(createdEvent("2"));
        QTest::qWait(100);
        QCOMPARE(f.service.requestsTo(streamPath).size(), 1);
        // The ask made during the wait had already cleared the event, so "(none)" shows that event
        // 2 did not arrive. In the other row the old event 1 is simply still there.
        QCOMPARE(idOf(listener.event), waitingForMore ? u"(none)"_s : u"1"_s);
    }

    void clientDestroyedWhileWaiting_data()
    {
        QTest::addColumn<FakeService::Answer>("streamAnswer");
        QTest::addRow("for events") << FakeService::stream();
        QTest::addRow("for the refresh") << FakeService::error(401, u"expired"_s);
    }

    void clientDestroyedWhileWaiting()
    {
        QFETCH(FakeService::Answer, streamAnswer);
        SignedInFixture f;
        f.service.script("GET", streamPath, streamAnswer);
        FakeService::Answer heldTokens = FakeService::tokens(u"A2"_s, u"R2"_s);
        // Holding the tokens keeps the refresh unfinished, so that the client can be destroyed in
        // the middle of it.
        heldTokens.held = true;
        f.service.script("POST", refreshPath, heldTokens);
        QSignalSpy closed(&f.service, &FakeService::streamClosedByClient);
        Listener listener(f.api.get());
        listener.ask();
        QTRY_COMPARE(f.service.requests().size(), streamAnswer.streamed ? 1 : 2); // the stream, then the refresh

        f.api.reset();
        // The waiting pull has to be resumed with an exception. If it were merely forgotten, a
        // listener would hang for good.
        QVERIFY(listener.next());
        QCOMPARE(listener.failure, u"other"_s);
        if (streamAnswer.streamed) {
            QVERIFY(closed.count() == 1 || closed.wait());
        }
        // Lets the late refresh answer go out after its client is gone; the short wait gives any
        // leftover handler the chance to run and show itself.
        f.service.releaseHeld();
        QTest::qWait(100);
    }
};

QTEST_GUILESS_MAIN(MessageEventStreamTest)
#include "tst_messageeventstream.moc"
