#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A scriptable stand-in for the notification service on 127.0.0.1. Tests script
// the answer of each route and read back exactly what was sent. It reads the
// HTTP/1.1 the client sends itself (request line, headers, a body of
// Content-Length bytes, several requests per connection), so it runs wherever
// QtNetwork does, Windows included.
class FakeService : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QString path;
        QByteArray query; // as sent, still percent-encoded
        QList<QPair<QString, QString>> queryItems; // decoded, in order ("+" is a space)
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Answer {
        int status = 200;
        QByteArray body;
        bool held = false; // kept until releaseHeld()
        bool streamed = false; // sent in chunks: the body first, then pushToStreams(), until endStreams()
        bool cutOff = false; // the connection closes after half of the body
    };

    static Answer json(int status, const QJsonObject &payload);
    static Answer error(int status, const QString &message);
    static Answer empty(int status);
    // An event-stream answer whose connection stays open for pushToStreams().
    static Answer stream(int status = 200);
    // A sign-in or refresh answer carrying a token pair.
    static Answer tokens(const QString &accessToken, const QString &refreshToken);
    // The headers and half of the body, then the connection closes.
    static Answer cutOff(Answer answer);

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    [[nodiscard]] QUrl baseUrl() const;

    // Queues an answer for a route. Each request takes the next one; the last
    // one stays and answers every later request.
    void script(const QByteArray &method, const QString &path, const Answer &answer);

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requestsTo(const QString &path) const;

    // Answers every request that waits on a held answer.
    void releaseHeld();

    // Sends `bytes` as one chunk of every streamed answer still open.
    void pushToStreams(const QByteArray &bytes);
    // Ends every streamed answer normally; the connections stay open.
    void endStreams();

    // Stops listening and drops every open connection: the service is unreachable.
    void stop();

Q_SIGNALS:
    void requestReceived(const QString &path);
    // The client closed the connection of a streamed answer before the service ended it.
    void streamClosedByClient();

private:
    void accept();
    // Takes every complete request out of the socket's buffer, in order.
    void readRequests(QTcpSocket *socket);
    void handleRequest(Request recorded, QTcpSocket *socket);
    static void write(QTcpSocket *socket, const Answer &answer);
    static void writeChunk(QTcpSocket *socket, const QByteArray &bytes);
    void openStream(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_unread; // bytes of requests not yet complete
    QHash<QString, QList<Answer>> m_scripts;
    QList<Request> m_requests;
    QList<QPair<QPointer<QTcpSocket>, Answer>> m_held;
    QList<QPointer<QTcpSocket>> m_connections;
    QList<QPointer<QTcpSocket>> m_streams; // streamed answers not yet ended
};
Q_DECLARE_METATYPE(FakeService::Answer)
