/*
 * Fills a database with one account, one application and the messages of a fixed table, written
 * through the stores. The account comes first because each message needs its id, then the
 * application, whose id and name go into some of the messages. An account that cannot be created
 * stops the run before the other writes.
 */
#include "app/demoseed.h"

#include "accounts/accountstore.h"
#include "accounts/passwordhasher.h"
#include "authorization/applicationstore.h"
#include "common/database.h"
#include "messages/messagestore.h"

#include <QJsonArray>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

// Plain pointers to UTF-16 literals, which live as long as the program, so the table holds no
// QString objects; seedDemo makes those when it inserts a row.
struct SampleMessage {
    const char16_t *title;
    const char16_t *body;
    const char16_t *level;
    bool fromApplication;
    qint64 minutesAgo;
    bool read;
};

// Spread over minutes, days and a previous year so every time format of the
// client shows up.
const SampleMessage samples[] = {
    {u"部署完成", u"版本 2.4.1 已发布到生产环境，共 12 台服务器全部健康。", u"success", true, 3, false},
    {u"磁盘空间不足", u"数据库服务器 /var 分区剩余 8%，请尽快清理或扩容。", u"warning", true, 42, false},
    {u"支付回调失败", u"订单 20240517-0032 的支付回调连续 3 次返回 500，已暂停重试。", u"error", true, 95, false},
    {u"每日报表已生成", u"昨日新增用户 328 人，活跃用户 5,612 人。", u"info", true, 60 * 20, true},
    {u"证书即将到期", u"api.example.com 的 TLS 证书将在 7 天后到期。", u"warning", false, 60 * 24 * 2, false},
    {u"备份成功", u"全量备份已上传至异地存储，大小 18.2 GB。", u"success", false, 60 * 24 * 5, true},
    {u"登录提醒", u"你的账号在新设备上登录：Windows · 上海。", u"info", false, 60 * 24 * 40, false},
    {u"任务队列积压", u"消息队列 orders 积压 12,000 条，消费者已自动扩容。", u"error", false, 60 * 24 * 400, true},
};

} // namespace

QJsonObject seedDemo(Database &database, const PasswordHasher &hasher, const DemoSeedOptions &options, const QDateTime &now)
{
    AccountStore accounts(database);
    ApplicationStore applications(database);
    MessageStore messages(database);

    AccountStore::CreateError error = AccountStore::CreateError::None;
    // The store gets the hash, so the returned JSON takes the clear password from the options.
    const std::optional<Account> account = accounts.create(options.email, options.username, options.displayName, hasher.hash(options.password), now, &error);
    if (!account)
        throw std::invalid_argument("the demo account exists already; use an empty data directory");

    const CreatedApplication app = applications.create(options.applicationName, u"用来演示授权与消息推送的示例应用。"_s, options.redirectUris, now);

    const QString otherSource = u"鸣啾啾运维"_s;
    int count = 0;
    for (const SampleMessage &sample : samples) {
        // Times count back from `now`: 60 * 20 is 1200 minutes, so 72,000 seconds or 20 hours ago.
        const QDateTime createdAt = now.addSecs(-sample.minutesAgo * 60);
        // Messages from the application carry its id and name; the others have no id and just the
        // name of another source.
        const Message message = messages.create(account->id, sample.fromApplication ? std::optional<qint64>(app.application.id) : std::nullopt,
                                                QString::fromUtf16(sample.title), QString::fromUtf16(sample.body), QString::fromUtf16(sample.level),
                                                sample.fromApplication ? app.application.name : otherSource, createdAt);
        // Marked read one minute after creation. The youngest sample marked read is 20 hours old,
        // so that time still lies before `now`.
        if (sample.read)
            messages.markRead(account->id, message.id, createdAt.addSecs(60), nullptr);
        ++count;
    }

    return {
        {u"account"_s,
         QJsonObject{
             {u"account"_s, account->accountNumber},
             {u"email"_s, account->email},
             {u"username"_s, account->username},
             {u"display_name"_s, account->displayName},
             {u"password"_s, options.password},
         }},
        {u"application"_s,
         QJsonObject{
             {u"client_id"_s, app.application.clientId},
             {u"name"_s, app.application.name},
             {u"description"_s, app.application.description},
             {u"redirect_uris"_s, QJsonArray::fromStringList(app.application.redirectUris)},
             {u"sender_key"_s, app.senderKey},
         }},
        {u"messages"_s, count},
    };
}
