/*
 * Accepts a notification from an application and puts it in one account's inbox. The request
 * passes from the sender key through the field checks to the account lookup, and a failure at any
 * of these throws before anything is written. The message and its event are then stored in one
 * transaction, and the event reaches open streams after the commit.
 */
#include "messages/notificationapi.h"

#include "accounts/accountstore.h"
#include "authorization/applicationstore.h"
#include "common/database.h"
#include "events/eventhub.h"
#include "events/eventlog.h"
#include "http/jsonrequest.h"
#include "messages/acceptreport.h"
#include "messages/messagestore.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

NotificationApi::NotificationApi(Database &database, ApplicationStore &applications, AccountStore &accounts, MessageStore &messages, EventLog &log,
                                 EventHub &events, Clock clock)
    : m_db(database)
    , m_applications(applications)
    , m_accounts(accounts)
    , m_messages(messages)
    , m_log(log)
    , m_events(events)
    , m_clock(std::move(clock))
{
}

void NotificationApi::registerRoutes(HttpServer &server)
{
    server.route(QHttpServerRequest::Method::Post, u"/api/v1/notifications"_s, [this](const HttpRequest &r) { return send(r); });
}

HttpReply NotificationApi::send(const HttpRequest &request)
{
    const QString key = request.bearerToken();
    if (key.isEmpty())
        throw ApiError::unauthorized(u"缺少发送密钥"_s);
    // The key is settled before the body is parsed, so a caller without a valid one gets no answer
    // about fields or accounts.
    const std::optional<Application> application = m_applications.findBySenderKey(key);
    if (!application)
        throw ApiError::unauthorized(u"发送密钥无效"_s);

    const QJsonObject body = JsonRequest::object(request.body);
    static const QRegularExpression accountShape(u"^[0-9]{10}$"_s);
    // Trimmed before the match, so blanks around the ten digits are accepted. The number stays
    // text, which keeps leading zeros.
    const QString accountNumber = JsonRequest::requiredString(body, u"account"_s).trimmed();
    if (!accountShape.match(accountNumber).hasMatch())
        throw ApiError::badRequest(u"啾啾号格式无效"_s);
    const QString title = JsonRequest::requiredString(body, u"title"_s).trimmed();
    if (title.isEmpty())
        throw ApiError::badRequest(u"标题不能为空"_s);
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two. The same holds for the body limit.
    if (title.size() > 200)
        throw ApiError::badRequest(u"标题不能超过 200 个字"_s);
    const QString text = JsonRequest::optionalString(body, u"body"_s).value_or(QString());
    if (text.size() > 20000)
        throw ApiError::badRequest(u"正文不能超过 20000 个字"_s);
    // A missing level becomes "info"; one that is given must match a listed level exactly,
    // capitals included.
    const QString level = JsonRequest::optionalString(body, u"level"_s).value_or(u"info"_s);
    if (!MessageStore::levels().contains(level))
        throw ApiError::badRequest(u"不支持的消息等级：应为 info、success、warning 或 error"_s);

    const std::optional<Account> account = m_accounts.findByAccountNumber(accountNumber);
    if (!account)
        throw ApiError::notFound(u"啾啾号不存在"_s);

    // Committed with its event before the answer says it was taken: a
    // client that was away gets it on reconnecting, even after a crash.
    Database::Transaction transaction(m_db);
    // The application's name is stored with the message as its source, which is the text the
    // inbox's source filter searches.
    const Message message = m_messages.create(account->id, application->id, title, text, level, application->name, m_clock());
    const QJsonObject record = message.toJson();
    const LoggedEvent event = m_log.append(account->id, u"message.created"_s, record);
    transaction.commit();
    // Publishing before the commit could show clients a message that is then rolled back.
    m_events.publish(event);
    reportAcceptedIfAsked(record.value(u"id"_s).toString());
    return {201, {{u"data"_s, record}}};
}
