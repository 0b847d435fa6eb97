#pragma once

#include "http/connectionlimits.h"
#include "http/requestframer.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <tuple>

class QTcpSocket;

// Keeps one connection from being held open for nothing. It reads along with
// the HTTP parser and gives every state a deadline: a request head must be
// complete within the header timeout, its body within the body timeout, and a
// kept-alive connection may sit idle for the idle timeout. A connection whose
// request stalled gets a 408 answer; an idle one is simply closed. While the
// service owes an answer nothing runs out. It also tells the server what each
// request's head said about keeping the connection.
class ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    ConnectionWatch(QTcpSocket *socket, const ConnectionLimits &limits, QByteArray timeoutAnswer);

    [[nodiscard]] static ConnectionWatch *of(QTcpSocket *socket);

    // The head of the request Qt's parser has just handed over.
    [[nodiscard]] RequestHead takeHead() { return m_framer.takeHead(); }
    // One request has had its whole answer written.
    void answered();
    // The connection no longer carries requests (an event stream took it, or
    // the size guard is ending it); no deadline applies any more.
    void release();
    // Takes no further requests, sends what is written, then closes; a peer
    // that does not read it within the linger time is cut off.
    void closeGently();
    [[nodiscard]] bool isIdle() const;

private:
    enum class Deadline { None, Head, Body, Idle };

    void onReadyRead();
    void rearm();
    void expire();

    QTcpSocket *m_socket;
    ConnectionLimits m_limits;
    QByteArray m_timeoutAnswer;
    RequestFramer m_framer;
    QTimer m_timer;
    qint64 m_answered = 0;
    Deadline m_deadline = Deadline::None;
    std::tuple<RequestFramer::Phase, qint64, qint64> m_armedAt{RequestFramer::Phase::Between, -1, -1};
    bool m_released = false;
    bool m_closing = false;
};
