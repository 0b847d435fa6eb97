/*
 * Pairs each accepted loopback connection with one of its own to the target port and copies bytes
 * both ways through two buffers. Incoming bytes are first appended to a buffer and pump() passes
 * them on unless stalled, so a stall keeps them until it ends. A pair lives in m_pairs until
 * drop() removes it, and the socket handlers point straight into it, so drop() disconnects them
 * first.
 */
#include "chaosproxy.h"

#include <QHostAddress>
#include <algorithm>

ChaosProxy::ChaosProxy(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ChaosProxy::accept);
}

ChaosProxy::~ChaosProxy()
{
    cutAll();
}

bool ChaosProxy::listen()
{
    // Port 0 lets the system pick a free one, which port() reports from then on.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void ChaosProxy::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        if (m_refusing) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto pair = std::make_unique<Pair>();
        Pair *raw = pair.get();
        raw->client = client;
        raw->upstream = new QTcpSocket(client);
        connect(client, &QTcpSocket::readyRead, this, [this, raw] {
            raw->toUpstream += raw->client->readAll();
            pump(raw);
        });
        connect(raw->upstream, &QTcpSocket::readyRead, this, [this, raw] {
            raw->toClient += raw->upstream->readAll();
            pump(raw);
        });
        // The client may send before the upstream connection stands; those bytes wait in
        // toUpstream for this call.
        connect(raw->upstream, &QTcpSocket::connected, this, [this, raw] { pump(raw); });
        connect(client, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
        connect(raw->upstream, &QTcpSocket::disconnected, this, [this, raw] {
            // What the service said before it closed still reaches the client.
            if (raw->client && !m_stalled) {
                raw->client->write(std::exchange(raw->toClient, {}));
                // Closes only once the bytes just written are out; the client's own disconnected
                // signal then leads to drop().
                raw->client->disconnectFromHost();
            } else {
                drop(raw);
            }
        });
        raw->upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
        m_pairs.push_back(std::move(pair));
    }
}

void ChaosProxy::pump(Pair *pair)
{
    if (m_stalled || !pair->client || !pair->upstream) {
        return;
    }
    if (pair->upstream->state() == QAbstractSocket::ConnectedState && !pair->toUpstream.isEmpty()) {
        pair->upstream->write(std::exchange(pair->toUpstream, {}));
    }
    if (!pair->toClient.isEmpty()) {
        pair->client->write(std::exchange(pair->toClient, {}));
    }
}

void ChaosProxy::drop(Pair *pair)
{
    const auto it = std::find_if(m_pairs.begin(), m_pairs.end(), [pair](const auto &held) { return held.get() == pair; });
    if (it == m_pairs.end()) {
        return;
    }
    std::unique_ptr<Pair> gone = std::move(*it);
    m_pairs.erase(it);
    if (gone->upstream) {
        // abort() can emit disconnected at once, which would enter drop() again.
        gone->upstream->disconnect(this);
        gone->upstream->abort();
    }
    if (gone->client) {
        gone->client->disconnect(this);
        gone->client->abort();
        // Deleted later because drop() may be running inside a signal of this very socket.
        gone->client->deleteLater();
    }
}

void ChaosProxy::cutAll()
{
    // Counts the calls, not the connections: a cut with nothing open still adds one.
    ++m_cuts;
    while (!m_pairs.empty()) {
        drop(m_pairs.back().get());
    }
}

void ChaosProxy::setStalled(bool stalled)
{
    m_stalled = stalled;
    if (!stalled) {
        for (const auto &pair : m_pairs) {
            pump(pair.get());
        }
    }
}
