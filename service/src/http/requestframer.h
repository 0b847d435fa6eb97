#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// What the head of one request says about the connection it came on.
struct RequestHead {
    // HTTP/1.1 keeps the connection unless told "close"; HTTP/1.0 closes it
    // unless told "keep-alive".
    bool keepAlive = true;
};

// Follows the request boundaries in the raw bytes of one HTTP/1 connection,
// alongside Qt's parser, which tells neither how far a request has come nor
// which protocol version it used. It knows whether the connection is between
// requests, inside a head or inside a body, and keeps the heads it has seen
// complete until they are taken. A body it cannot measure (one that is
// chunked, or a broken length) makes it stop following: `lost()`.
class RequestFramer
{
public:
    enum class Phase { Between, Head, Body };

    void feed(QByteArrayView bytes);

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] bool lost() const { return m_lost; }
    // Heads seen complete since the connection opened.
    [[nodiscard]] qint64 headsSeen() const { return m_headsSeen; }
    // The oldest complete head not taken yet; the defaults when there is none.
    [[nodiscard]] RequestHead takeHead();

private:
    void finishHead();

    Phase m_phase = Phase::Between;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_headsSeen = 0;
    QList<RequestHead> m_heads;
    bool m_lost = false;
};
