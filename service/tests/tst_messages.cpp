/*
 * Exercises the message endpoints of a running test service and compares status codes, JSON bodies
 * and counters with fixed expectations. Before each test function, and before each data row,
 * init() builds a new service with two accounts, five sending applications and eight messages, two
 * of them marked read. The _data functions describe requests and results in terms of that seed,
 * and their namesakes send the requests. Ids and sender keys exist only once init() has run, so
 * rows use titles, source names or placeholders that the test bodies translate. A change to the
 * seed therefore shifts the expected lists and the totals 8 and 6.
 */
#include "testservice.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

// The inbox: delivery by sender key, the filtered and paged list with its
// counters, and that nobody but the owner can read, mark or delete a message.
class MessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void filtersAndCounters_data();
    void filtersAndCounters();
    void paging_data();
    void paging();
    void badQueryParameters_data();
    void badQueryParameters();
    void othersMessagesAreOutOfReach_data();
    void othersMessagesAreOutOfReach();
    void markReadOnceKeepsTheFirstTime();
    void deleteRemovesForGood();
    void sqlLookingTextIsKeptAsData();
    void sending_data();
    void sending();
    void onlyCanonicalIdsNameAMessage_data();
    void onlyCanonicalIdsNameAMessage();
    void textMustBeCleanUnicode_data();
    void textMustBeCleanUnicode();

private:
    // Replaced in init() and released in cleanup(), so nothing one row writes can reach the next
    // row.
    std::unique_ptr<TestService> m_server;
    // Receives all the seed messages, while m_stranger gets an account and an empty inbox and
    // serves as the outsider in the access checks.
    TestSession m_owner;
    TestSession m_stranger;
    // Maps a title to the message id, kept as text. Seed titles must stay distinct, because a
    // second insert under the same title would replace the first id.
    QHash<QString, QString> m_idByTitle;
    // Maps a source name to the sender key that addApplication() returned for it.
    QHash<QString, QString> m_keyBySource;
};

namespace
{

// Keeps the order of the reply, so comparing the result checks sorting as well as content. A reply
// without a data array gives an empty list.
QStringList titles(const TestReply &reply)
{
    QStringList result;
    for (const QJsonValue &item : reply.json.value(u"data"_s).toArray())
        result.append(item.toObject().value(u"title"_s).toString());
    return result;
}

// Yields an empty object if the reply has no meta member, and every counter read from that becomes
// 0.
QJsonObject meta(const TestReply &reply)
{
    return reply.json.value(u"meta"_s).toObject();
}

} // namespace

// Qt Test calls this before each data row too. A QCOMPARE that fails in here makes it skip the
// test function for that row, so no test runs on a half-built seed.
void MessagesTest::init()
{
    m_server = std::make_unique<TestService>();
    m_owner = m_server->registerAccount(u"owner@example.com"_s);
    m_stranger = m_server->registerAccount(u"stranger@example.com"_s);
    m_idByTitle.clear();
    m_keyBySource.clear();
    // Report_Bot and ReportXBot differ in one character on purpose: they tell a literal underscore
    // in a source filter from a single-character wildcard.
    for (const QString &source : {u"监控中心"_s, u"发布系统"_s, u"支付网关"_s, u"Report_Bot"_s, u"ReportXBot"_s}) {
        m_keyBySource.insert(source, m_server->addApplication(source, {u"https://example.com/cb"_s}).senderKey);
    }

    // The order of the members matters, because the seeds below are brace-initialized by position.
    struct Seed {
        QString source, title, body, level;
    };
    // Oldest first; a minute apart.
    const QList<Seed> seeds{
        {u"监控中心"_s, u"服务器重启"_s, u"web-1 已重启"_s, u"info"_s}, {u"发布系统"_s, u"部署成功"_s, u"版本 1.2 上线"_s, u"success"_s},
        {u"监控中心"_s, u"磁盘告警"_s, u"剩余 5 GB"_s, u"warning"_s},   {u"支付网关"_s, u"支付失败"_s, u"订单 42 失败"_s, u"error"_s},
        {u"发布系统"_s, u"部署失败"_s, u"已回滚到 1.1"_s, u"error"_s},  {u"发布系统"_s, u"100% 完成"_s, u"迁移进度"_s, u"info"_s},
        {u"Report_Bot"_s, u"周报"_s, u"本周部署 3 次"_s, u"info"_s},    {u"ReportXBot"_s, u"日报"_s, u"今日无事"_s, u"info"_s},
    };
    for (const Seed &seed : seeds) {
        // The clock moves before each delivery, so the eight messages get different creation times
        // and newest-first has one possible order.
        m_server->advance(60);
        // deliver() takes the level before the body, the other way round from the members of Seed.
        const QJsonObject record = m_server->deliver(m_keyBySource.value(seed.source), m_owner.account, seed.title, seed.level, seed.body);
        m_idByTitle.insert(seed.title, record.value(u"id"_s).toString());
    }
    // Leaves 8 - 2 = 6 unread. One of the two is an error message, so filtering by error and by
    // unread together leaves just 部署失败.
    for (const QString &title : {u"部署成功"_s, u"支付失败"_s}) {
        const TestReply read = m_server->send("POST", u"/api/v1/messages/%1/read"_s.arg(m_idByTitle.value(title)), "null", m_owner.accessToken);
        QCOMPARE(read.status, 200);
    }
}

void MessagesTest::cleanup()
{
    // Runs after a failed test as well, so the service is torn down whichever check ended the
    // test.
    m_server.reset();
}

void MessagesTest::filtersAndCounters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // Expected titles run in the reverse of the seed order. The number of titles in a row is also
    // the total that the reply must report.
    QTest::addRow("no filter, newest first") << QString() << QStringList{u"日报"_s,     u"周报"_s,     u"100% 完成"_s, u"部署失败"_s,
                                                                         u"支付失败"_s, u"磁盘告警"_s, u"部署成功"_s,  u"服务器重启"_s};
    QTest::addRow("unread only") << u"unread_only=true"_s << QStringList{u"日报"_s, u"周报"_s, u"100% 完成"_s, u"部署失败"_s, u"磁盘告警"_s, u"服务器重启"_s};
    QTest::addRow("unread_only false") << u"unread_only=false"_s << QStringList{u"日报"_s,     u"周报"_s,     u"100% 完成"_s, u"部署失败"_s,
                                                                                u"支付失败"_s, u"磁盘告警"_s, u"部署成功"_s,  u"服务器重启"_s};
    QTest::addRow("level") << u"level=error"_s << QStringList{u"部署失败"_s, u"支付失败"_s};
    // An unknown level in a query is not an error: it matches nothing and the reply is still 200.
    // Sending a message with an unknown level, in contrast, is refused.
    QTest::addRow("level is exact") << u"level=Error"_s << QStringList{};
    // A parameter that is present but empty acts as if it were absent, so all eight messages come
    // back.
    QTest::addRow("empty level is no filter") << u"level=&page=1"_s << QStringList{u"日报"_s,     u"周报"_s,     u"100% 完成"_s, u"部署失败"_s,
                                                                                   u"支付失败"_s, u"磁盘告警"_s, u"部署成功"_s,  u"服务器重启"_s};
    QTest::addRow("level and unread") << u"level=error&unread_only=true"_s << QStringList{u"部署失败"_s};
    // 周报 does not have the word in its title. It is found through its body, 本周部署 3 次.
    QTest::addRow("search title or body") << u"q=%E9%83%A8%E7%BD%B2"_s // 部署
                                          << QStringList{u"周报"_s, u"部署失败"_s, u"部署成功"_s};
    QTest::addRow("search trimmed") << u"q=%20%E9%83%A8%E7%BD%B2%20"_s << QStringList{u"周报"_s, u"部署失败"_s, u"部署成功"_s};
    // The query decodes to "100% 完成": %25 gives the percent sign and the bare plus gives the
    // space.
    QTest::addRow("plus reads as space") << u"q=100%25+%E5%AE%8C%E6%88%90"_s << QStringList{u"100% 完成"_s};
    // Taken as a pattern wildcard, the percent sign would match all eight messages instead of the
    // one that contains it.
    QTest::addRow("percent is literal") << u"q=%25"_s << QStringList{u"100% 完成"_s};
    QTest::addRow("search case-insensitive") << u"q=WEB-1"_s << QStringList{u"服务器重启"_s};
    QTest::addRow("source substring") << u"source=%E5%8F%91%E5%B8%83"_s // 发布
                                      << QStringList{u"100% 完成"_s, u"部署失败"_s, u"部署成功"_s};
    // Matches Report_Bot without regard to case. As a wildcard the underscore would also let
    // ReportXBot through, since tXB would fit.
    QTest::addRow("underscore is literal") << u"source=t_b"_s << QStringList{u"周报"_s};
    QTest::addRow("source and level") << u"source=%E7%9B%91%E6%8E%A7&level=warning"_s << QStringList{u"磁盘告警"_s};
    QTest::addRow("all filters, nothing matches") << u"unread_only=true&q=x&source=y&level=info"_s << QStringList{};
}

void MessagesTest::filtersAndCounters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    const TestReply reply = m_server->get(u"/api/v1/messages?"_s + query, m_owner.accessToken);
    QCOMPARE(reply.status, 200);
    QCOMPARE(titles(reply), expected);
    // The total counts the matches of the filter. No row here has more matches than fit on one
    // page, so it equals the number of titles returned.
    QCOMPARE(meta(reply).value(u"total"_s).toInt(), expected.size());
    // The two account counters ignore the filters.
    QCOMPARE(meta(reply).value(u"all_total"_s).toInt(), 8);
    QCOMPARE(meta(reply).value(u"unread_total"_s).toInt(), 6);
    QCOMPARE(meta(reply).value(u"page"_s).toInt(), 1);
}

void MessagesTest::paging_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("first page") << u"page=1&page_size=3"_s << 1 << 3 << QStringList{u"日报"_s, u"周报"_s, u"100% 完成"_s};
    // Eight messages in pages of three fill pages 1 and 2, which leaves 8 - 6 = 2 for page 3.
    QTest::addRow("last page, partly filled") << u"page=3&page_size=3"_s << 3 << 3 << QStringList{u"部署成功"_s, u"服务器重启"_s};
    // A page past the end is a valid request with an empty list, and the reply still echoes the
    // page number asked for.
    QTest::addRow("beyond the end") << u"page=4&page_size=3"_s << 4 << 3 << QStringList{};
    // A size that is too large is cut to 100 and the reply reports the size actually used. A size
    // of 0 is refused instead, as the bad parameter rows show.
    QTest::addRow("page size capped") << u"page_size=1000"_s << 1 << 100 << QStringList{u"日报"_s,     u"周报"_s,     u"100% 完成"_s, u"部署失败"_s,
                                                                                        u"支付失败"_s, u"磁盘告警"_s, u"部署成功"_s,  u"服务器重启"_s};
    // With 20 messages to a page by default, the eight seed messages all fit on page 1 and page 2
    // is empty.
    QTest::addRow("default page size") << u"page=2"_s << 2 << 20 << QStringList{};
    // Filtering comes before paging: three messages match, two of them fill page 1, and the oldest
    // is left for page 2.
    QTest::addRow("filtered second page") << u"page=2&page_size=2&q=%E9%83%A8%E7%BD%B2"_s << 2 << 2 << QStringList{u"部署成功"_s};
}

void MessagesTest::paging()
{
    QFETCH(QString, query);
    QFETCH(int, page);
    QFETCH(int, pageSize);
    QFETCH(QStringList, expected);

    const TestReply reply = m_server->get(u"/api/v1/messages?"_s + query, m_owner.accessToken);
    QCOMPARE(reply.status, 200);
    QCOMPARE(titles(reply), expected);
    QCOMPARE(meta(reply).value(u"page"_s).toInt(), page);
    QCOMPARE(meta(reply).value(u"page_size"_s).toInt(), pageSize);
}

void MessagesTest::badQueryParameters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("message");

    QTest::addRow("page 0") << u"page=0"_s << u"参数 page 无效"_s;
    QTest::addRow("page negative") << u"page=-2"_s << u"参数 page 无效"_s;
    QTest::addRow("page not a number") << u"page=abc"_s << u"参数 page 无效"_s;
    // The digits are well formed, but the value does not fit a 32-bit integer. It must be refused
    // rather than wrapped to some other page.
    QTest::addRow("page huge") << u"page=99999999999"_s << u"参数 page 无效"_s;
    QTest::addRow("page size 0") << u"page_size=0"_s << u"参数 page_size 无效"_s;
    QTest::addRow("unread_only unknown") << u"unread_only=maybe"_s << u"参数 unread_only 无效"_s;
    QTest::addRow("search too long") << u"q="_s + QString(201, u'x') << u"参数 q 过长"_s;
    // The NUL is percent-encoded and sits in the middle, so the check has to look at the decoded
    // text and must not stop at the NUL.
    QTest::addRow("NUL in the search") << u"q=%E9%83%A8%00x"_s << u"参数 q 包含无效字符"_s;
    QTest::addRow("control character in the search") << u"q=a%07"_s << u"参数 q 包含无效字符"_s;
    QTest::addRow("invalid UTF-8 in the search") << u"q=%FF"_s << u"参数 q 包含无效字符"_s;
    // These three bytes would decode to U+D800, a lone surrogate, which UTF-8 does not allow. The
    // text filters q, source and level each have a row with malformed bytes.
    QTest::addRow("encoded surrogate in the source") << u"source=%ED%A0%80"_s << u"参数 source 包含无效字符"_s;
    QTest::addRow("cut-off character in the level") << u"level=%E9%83"_s << u"参数 level 包含无效字符"_s;
}

void MessagesTest::badQueryParameters()
{
    QFETCH(QString, query);
    QFETCH(QString, message);
    const TestReply reply = m_server->get(u"/api/v1/messages?"_s + query, m_owner.accessToken);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.errorMessage(), message);
}

// Another account's message and a missing id must give the same 404 and the same text, so a reply
// does not reveal whether an id exists.
void MessagesTest::othersMessagesAreOutOfReach_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("pathTemplate");
    QTest::addColumn<QString>("id"); // a title of the owner's, or a literal id

    QTest::addRow("mark another's message read") << "POST"_ba << u"/api/v1/messages/%1/read"_s << u"磁盘告警"_s;
    QTest::addRow("delete another's message") << "DELETE"_ba << u"/api/v1/messages/%1"_s << u"磁盘告警"_s;
    QTest::addRow("mark a missing id read") << "POST"_ba << u"/api/v1/messages/%1/read"_s << u"99999"_s;
    QTest::addRow("delete a missing id") << "DELETE"_ba << u"/api/v1/messages/%1"_s << u"99999"_s;
    // Already percent-encoded, since it goes into the path as it stands. The single arg() call
    // does not scan the inserted text again, so %20 is not taken for a place marker.
    QTest::addRow("id that is not a number") << "DELETE"_ba << u"/api/v1/messages/%1"_s << u"1%20OR%201=1"_s;
    QTest::addRow("negative id") << "POST"_ba << u"/api/v1/messages/%1/read"_s << u"-1"_s;
}

void MessagesTest::othersMessagesAreOutOfReach()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, pathTemplate);
    QFETCH(QString, id);

    // Translates a seed title into its id. Anything that is not a title, such as 99999, falls back
    // to itself.
    const QString target = m_idByTitle.value(id, id);
    const TestReply reply = m_server->send(method, pathTemplate.arg(target), method == "POST" ? "null"_ba : QByteArray(), m_stranger.accessToken);
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.errorMessage(), u"消息不存在"_s);

    // The stranger's own list stays empty and the owner's message unchanged.
    const TestReply strangerList = m_server->get(u"/api/v1/messages"_s, m_stranger.accessToken);
    QCOMPARE(titles(strangerList), QStringList{});
    QCOMPARE(meta(strangerList).value(u"all_total"_s).toInt(), 0);
    const TestReply ownerList = m_server->get(u"/api/v1/messages?q=%E7%A3%81%E7%9B%98"_s, m_owner.accessToken);
    QCOMPARE(titles(ownerList), QStringList{u"磁盘告警"_s});
    // isNull() is false for a missing member, so read_at has to be present and null in the reply.
    QVERIFY(ownerList.json.value(u"data"_s).toArray().at(0).toObject().value(u"read_at"_s).isNull());
}

void MessagesTest::markReadOnceKeepsTheFirstTime()
{
    const QString path = u"/api/v1/messages/%1/read"_s.arg(m_idByTitle.value(u"磁盘告警"_s));
    const TestReply first = m_server->send("POST", path, "null", m_owner.accessToken);
    QCOMPARE(first.status, 200);
    const QString readAt = first.data().value(u"read_at"_s).toString();
    // Holds because the time is taken from the test service's clock, which advance() moves, and no
    // advance() lies between the request and this check.
    QCOMPARE(readAt, m_server->now().toString(Qt::ISODateWithMs));
    QCOMPARE(first.data().value(u"title"_s).toString(), u"磁盘告警"_s);

    // Five minutes pass, so a second request that overwrote the time would give a different
    // read_at.
    m_server->advance(300);
    const TestReply second = m_server->send("POST", path, "null", m_owner.accessToken);
    QCOMPARE(second.status, 200);
    QCOMPARE(second.data().value(u"read_at"_s).toString(), readAt);
    // Two requests for the same message lower the unread count once, from 6 to 5.
    QCOMPARE(meta(m_server->get(u"/api/v1/messages"_s, m_owner.accessToken)).value(u"unread_total"_s).toInt(), 5);
}

void MessagesTest::deleteRemovesForGood()
{
    const QString id = m_idByTitle.value(u"磁盘告警"_s);
    const TestReply removed = m_server->remove(u"/api/v1/messages/"_s + id, m_owner.accessToken);
    QCOMPARE(removed.status, 200);
    QCOMPARE(removed.data().value(u"id"_s).toString(), id);
    // Deleting is not idempotent in its status: the second request finds nothing and gets the same
    // 404 as an unknown id.
    QCOMPARE(m_server->remove(u"/api/v1/messages/"_s + id, m_owner.accessToken).status, 404);

    const TestReply list = m_server->get(u"/api/v1/messages"_s, m_owner.accessToken);
    QVERIFY(!titles(list).contains(u"磁盘告警"_s));
    QCOMPARE(meta(list).value(u"all_total"_s).toInt(), 7);
    // The deleted message was unread, so both counters drop by one: 8 to 7 and 6 to 5.
    QCOMPARE(meta(list).value(u"unread_total"_s).toInt(), 5);

    // A later message never reuses the deleted id.
    const QJsonObject next = m_server->deliver(m_keyBySource.value(u"监控中心"_s), m_owner.account, u"新消息"_s);
    QVERIFY(next.value(u"id"_s).toString() != id);
}

void MessagesTest::sqlLookingTextIsKeptAsData()
{
    const QString hostile = u"x'); DROP TABLE messages; --"_s;
    const QJsonObject record = m_server->deliver(m_keyBySource.value(u"监控中心"_s), m_owner.account, hostile, u"info"_s, u"' OR '1'='1"_s);
    QCOMPARE(record.value(u"title"_s).toString(), hostile);

    const TestReply found = m_server->get(u"/api/v1/messages?q=%27%29%3B%20DROP"_s, m_owner.accessToken);
    QCOMPARE(titles(found), QStringList{hostile});
    // Decodes to ' OR '1'='2, which differs from the stored body in its last digit. A literal
    // search finds nothing, although the body starts the same way.
    const TestReply none = m_server->get(u"/api/v1/messages?q=%27%20OR%20%271%27%3D%272"_s, m_owner.accessToken);
    QCOMPARE(titles(none), QStringList{});
    const TestReply all = m_server->get(u"/api/v1/messages?source=%27%20OR%201%3D1%20--"_s, m_owner.accessToken);
    QCOMPARE(titles(all), QStringList{});
    // Eight seed messages plus the one delivered here. The table is intact, and the source filter
    // above matched none of them.
    QCOMPARE(meta(all).value(u"all_total"_s).toInt(), 9);
}

void MessagesTest::sending_data()
{
    QTest::addColumn<QString>("key"); // a source name, or a literal key
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Rows are built before init() has registered the account, so its number is unknown here.
    // sending() swaps the placeholder for the real one.
    const QString owner = u"<owner>"_s;
    QTest::addRow("complete") << u"支付网关"_s
                              << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"退款完成"_s}, {u"body"_s, u"订单 7"_s}, {u"level"_s, u"success"_s}} << 201
                              << QString();
    QTest::addRow("level defaults to info") << u"支付网关"_s << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"退款完成"_s}} << 201 << QString();
    QTest::addRow("no key") << QString() << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"t"_s}} << 401 << u"缺少发送密钥"_s;
    QTest::addRow("wrong key") << u"tsk_made-up"_s << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"t"_s}} << 401 << u"发送密钥无效"_s;
    QTest::addRow("unknown account") << u"支付网关"_s << QJsonObject{{u"account"_s, u"1000000000"_s}, {u"title"_s, u"t"_s}} << 404 << u"啾啾号不存在"_s;
    QTest::addRow("account of nine digits") << u"支付网关"_s << QJsonObject{{u"account"_s, u"123456789"_s}, {u"title"_s, u"t"_s}} << 400 << u"啾啾号格式无效"_s;
    // The JSON type is checked before the format: ten digits sent as a number are a type error,
    // not a malformed account.
    QTest::addRow("account as number") << u"支付网关"_s << QJsonObject{{u"account"_s, 1234567890}, {u"title"_s, u"t"_s}} << 400 << u"字段类型错误：account"_s;
    QTest::addRow("title blank") << u"支付网关"_s << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"  "_s}} << 400 << u"标题不能为空"_s;
    QTest::addRow("title missing") << u"支付网关"_s << QJsonObject{{u"account"_s, owner}} << 400 << u"缺少字段：title"_s;
    QTest::addRow("unknown level") << u"支付网关"_s << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"t"_s}, {u"level"_s, u"fatal"_s}} << 400
                                   << u"不支持的消息等级：应为 info、success、warning 或 error"_s;
    QTest::addRow("body not text") << u"支付网关"_s << QJsonObject{{u"account"_s, owner}, {u"title"_s, u"t"_s}, {u"body"_s, true}} << 400
                                   << u"字段类型错误：body"_s;
}

void MessagesTest::sending()
{
    QFETCH(QString, key);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    // For an account sent as a number toString() is empty, so that row keeps its wrong type.
    if (body.value(u"account"_s).toString() == u"<owner>"_s)
        body.insert(u"account"_s, m_owner.account);
    // A source name becomes its real key. The made-up key and the empty one are not in the hash
    // and pass through unchanged.
    const TestReply reply = m_server->post(u"/api/v1/notifications"_s, body, m_keyBySource.value(key, key));
    QCOMPARE(reply.status, status);
    const TestReply list = m_server->get(u"/api/v1/messages"_s, m_owner.accessToken);
    if (status != 201) {
        QCOMPARE(reply.errorMessage(), message);
        // A refused request must not store anything, so the count stays at the eight seed
        // messages.
        QCOMPARE(meta(list).value(u"all_total"_s).toInt(), 8);
        return;
    }
    const QJsonObject record = reply.data();
    QCOMPARE(record.value(u"source_name"_s).toString(), key);
    QCOMPARE(record.value(u"level"_s).toString(), body.value(u"level"_s).toString(u"info"_s));
    QCOMPARE(record.value(u"created_at"_s).toString(), m_server->now().toString(Qt::ISODateWithMs));
    QVERIFY(record.value(u"read_at"_s).isNull());
    QVERIFY(record.value(u"id"_s).isString());
    // The sender's reply and the owner's list must show the same object. No advance() separates it
    // from the last seed message, so it has to come first even with an equal creation time.
    QCOMPARE(list.json.value(u"data"_s).toArray().at(0).toObject(), record);
    QCOMPARE(meta(list).value(u"unread_total"_s).toInt(), 7);
}

void MessagesTest::onlyCanonicalIdsNameAMessage_data()
{
    QTest::addColumn<QString>("form"); // "{}" is the message's id

    QTest::addRow("plus sign") << u"+{}"_s;
    QTest::addRow("encoded plus sign") << u"%2B{}"_s;
    QTest::addRow("leading zero") << u"0{}"_s;
    QTest::addRow("leading blank") << u"%20{}"_s;
    QTest::addRow("trailing blank") << u"{}%20"_s;
    QTest::addRow("decimal point") << u"{}.0"_s;
    // This row has no {} to replace: the bytes are a full-width 1 (U+FF11). It names the right
    // digit only while the message's id is 1.
    QTest::addRow("full-width digits") << u"%EF%BC%91"_s;
}

void MessagesTest::onlyCanonicalIdsNameAMessage()
{
    QFETCH(QString, form);
    const QString id = m_idByTitle.value(u"服务器重启"_s);
    // Guards the full-width row, which depends on the first seed message having id 1 in a new
    // service.
    QCOMPARE(id, u"1"_s);
    const QString path = u"/api/v1/messages/"_s + QString(form).replace(u"{}"_s, id);
    QCOMPARE(m_server->send("POST", path + u"/read"_s, "null", m_owner.accessToken).status, 404);
    QCOMPARE(m_server->remove(path, m_owner.accessToken).status, 404);
    // The message is untouched: still there and still unread.
    const TestReply read = m_server->send("POST", u"/api/v1/messages/%1/read"_s.arg(id), "null", m_owner.accessToken);
    QCOMPARE(read.status, 200);
    QCOMPARE(read.data().value(u"title"_s).toString(), u"服务器重启"_s);
}

void MessagesTest::textMustBeCleanUnicode_data()
{
    QTest::addColumn<QByteArray>("body"); // "<owner>" is the account number
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedTitle");

    const QByteArray start = R"({"account":"<owner>","title":)"_ba;
    QTest::addRow("NUL in the title") << start + R"("a\u0000b"})"_ba << 400 << u"字段包含无效字符：title"_s << QString();
    QTest::addRow("unpaired high surrogate") << start + R"("a\ud800"})"_ba << 400 << u"字段包含无效字符：title"_s << QString();
    QTest::addRow("unpaired low surrogate") << start + R"("\udc00a"})"_ba << 400 << u"字段包含无效字符：title"_s << QString();
    QTest::addRow("bell") << start + R"("a\u0007"})"_ba << 400 << u"字段包含无效字符：title"_s << QString();
    QTest::addRow("C1 control") << start + R"("a\u0085"})"_ba << 400 << u"字段包含无效字符：title"_s << QString();
    QTest::addRow("escape in the body") << start + R"("t","body":"\u001b[31m"})"_ba << 400 << u"字段包含无效字符：body"_s << QString();
    // Malformed bytes make the whole document invalid JSON, so the error names no field. The
    // escaped surrogates above are refused later, by the check on the field.
    QTest::addRow("raw invalid UTF-8") << start + "\"a\xc3\"}"_ba << 400 << u"请求内容不是有效的 JSON"_s << QString();
    QTest::addRow("encoded surrogate in UTF-8") << start + "\"a\xed\xa0\x80\"}"_ba << 400 << u"请求内容不是有效的 JSON"_s << QString();
    // The two escapes form one pair that must be stored as the single character U+1F600. Tab, CR
    // and LF are the control characters shown to be allowed.
    QTest::addRow("tab, line breaks and a paired surrogate") << start + R"("a\tb\r\nc \ud83d\ude00"})"_ba << 201 << QString()
                                                              << u"a\tb\r\nc \U0001F600"_s;
}

void MessagesTest::textMustBeCleanUnicode()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, storedTitle);

    // The body is edited as bytes, because a QJsonObject could not carry the malformed input.
    body.replace("<owner>", m_owner.account.toLatin1());
    const TestReply reply = m_server->send("POST", u"/api/v1/notifications"_s, body, m_keyBySource.value(u"支付网关"_s));
    QCOMPARE(reply.status, status);
    if (status != 201) {
        QCOMPARE(reply.errorMessage(), message);
        return;
    }
    // One message to a page returns just the newest, which is the one sent above.
    const TestReply list = m_server->get(u"/api/v1/messages?page_size=1"_s, m_owner.accessToken);
    QCOMPARE(titles(list), QStringList{storedTitle});
}

// Runs on a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
