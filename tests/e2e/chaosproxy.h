#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

// A loopback TCP proxy in front of the service that misbehaves on command,
// as networks do: it cuts every open connection, stalls (holds every byte in
// both directions until told to go on) or refuses new connections.
class ChaosProxy : public QObject
{
    Q_OBJECT

public:
    explicit ChaosProxy(quint16 targetPort, QObject *parent = nullptr);
    ~ChaosProxy() override;

    [[nodiscard]] bool listen();
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

    void cutAll();
    void setStalled(bool stalled);
    void setRefusing(bool refusing) { m_refusing = refusing; }
    [[nodiscard]] int cuts() const { return m_cuts; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray toUpstream;
        QByteArray toClient;
    };

    void accept();
    void pump(Pair *pair);
    void drop(Pair *pair);

    QTcpServer m_server;
    quint16 m_targetPort;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    bool m_stalled = false;
    bool m_refusing = false;
    int m_cuts = 0;
};
