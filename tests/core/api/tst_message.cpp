/*
 * Checks how Message and Profile read the JSON objects they are built from, and which text takes
 * the place of a member that is missing, null or blank. The slots come in pairs: Qt Test calls the
 * one ending in _data first to fill a table, then runs its partner once for each row and hands it
 * the columns through QFETCH. Rows written as raw string literals pass through record(), while a
 * plain QJsonObject() stands for a record with no members at all. The tests share no state, so
 * rows can be added or reordered freely.
 */
#include "api/message.h"
#include "api/profile.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Malformed text gives a null document, whose object() is empty, so a typing mistake in a row's
// JSON does not fail here: the row then behaves exactly like one whose members are absent.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
}

// A message and a profile as the client reads them once: each member, and
// the fallback every view and the desktop notification show in its place.
class MessageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void senderName_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("name");

        // The name is trimmed before it is judged empty, so a name of three spaces falls back just
        // as an empty, null or absent one does.
        QTest::addRow("as sent") << record(R"({"source_name": "天气助手"})") << u"天气助手"_s;
        QTest::addRow("trimmed") << record(R"({"source_name": "  天气助手\t"})") << u"天气助手"_s;
        QTest::addRow("spaces only") << record(R"({"source_name": "   "})") << u"鸣啾啾通知"_s;
        QTest::addRow("empty") << record(R"({"source_name": ""})") << u"鸣啾啾通知"_s;
        QTest::addRow("null") << record(R"({"source_name": null})") << u"鸣啾啾通知"_s;
        QTest::addRow("absent") << QJsonObject() << u"鸣啾啾通知"_s;
    }

    void senderName()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QString, name);
        QCOMPARE(Message(message).senderName(), name);
    }

    void level_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<Message::Level>("level");

        // Levels match by exact, case-sensitive text, and whatever does not match counts as Info,
        // so a level the client does not know still gives a message that can be shown.
        QTest::addRow("success") << record(R"({"level": "success"})") << Message::Level::Success;
        QTest::addRow("warning") << record(R"({"level": "warning"})") << Message::Level::Warning;
        QTest::addRow("error") << record(R"({"level": "error"})") << Message::Level::Error;
        QTest::addRow("info") << record(R"({"level": "info"})") << Message::Level::Info;
        QTest::addRow("another case is not the same level") << record(R"({"level": "Success"})") << Message::Level::Info;
        QTest::addRow("unknown") << record(R"({"level": "critical"})") << Message::Level::Info;
        QTest::addRow("absent") << QJsonObject() << Message::Level::Info;
    }

    void level()
    {
        QFETCH(QJsonObject, message);
        QFETCH(Message::Level, level);
        QCOMPARE(Message(message).level(), level);
    }

    void readStateIdentityAndUnknownMembers()
    {
        const Message unread(record(R"({"id": "m1", "read_at": null, "app_key": "x", "extra": [1, 2]})"));
        QVERIFY(unread.isUnread());
        // markedRead() returns a new message and leaves the const original alone. Members the
        // client has no use for, such as the array in "extra", must survive the copy, and so must
        // the identity, or the read message could no longer be matched with its unread one.
        const Message read = unread.markedRead(u"2026-03-07T09:00:00.000"_s);
        QVERIFY(!read.isUnread());
        QCOMPARE(read.record().value(u"extra"_s), unread.record().value(u"extra"_s));
        QCOMPARE(read.identity(), unread.identity());
        QCOMPARE(read.id(), u"m1"_s);
        QCOMPARE(Message(QJsonObject()).titleForQuestion(), u"这条消息"_s);
    }

    void identity_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");

        QTest::addRow("text") << record(R"({"id": "m1"})") << true << u"m1"_s;
        // An empty text is a valid identity although its text equals that of an absent one, so
        // isValid() has to tell the two apart; text() cannot.
        QTest::addRow("empty text") << record(R"({"id": ""})") << true << QString();
        QTest::addRow("whole number: its text") << record(R"({"id": 5})") << true << u"5"_s;
        // This is 2 to the power 53, so the number must be written out digit by digit and not in
        // exponent form.
        QTest::addRow("large whole number") << record(R"({"id": 9007199254740992})") << true << u"9007199254740992"_s;
        QTest::addRow("fraction") << record(R"({"id": 5.5})") << false << QString();
        QTest::addRow("absent") << QJsonObject() << false << QString();
        QTest::addRow("null") << record(R"({"id": null})") << false << QString();
        QTest::addRow("object") << record(R"({"id": {"n": 1}})") << false << QString();
    }

    // One reading of "id" wherever messages are matched: 5 and "5" are one
    // message, every message without an id another.
    void identity()
    {
        QFETCH(QJsonObject, message);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const MessageId id = Message(message).identity();
        QCOMPARE(id.isValid(), valid);
        QCOMPARE(id.text(), text);
        QCOMPARE(Message(message).id(), text);
        // Rebuilds a message from the text alone. For the number 5 this compares 5 with "5", which
        // must be equal; for an absent id it compares an invalid identity with the valid empty
        // one, which must differ.
        QCOMPARE(id == Message(QJsonObject{{u"id"_s, text}}).identity(), valid);
        // Two invalid identities do compare equal, so matching code that must not confuse messages
        // without an id has to look at isValid() as well.
        QCOMPARE(id == Message(QJsonObject()).identity(), !valid);
    }

    void displayNameAndInitial_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");

        QTest::addRow("display name, trimmed") << record(R"({"display_name": "  小鸣 ", "email": "a@b.c"})") << u"小鸣"_s << u"小"_s;
        QTest::addRow("letters keep their case") << record(R"({"display_name": "amy Lee"})") << u"amy Lee"_s << u"a"_s;
        QTest::addRow("blank display name: the e-mail's local part")
            << record(R"({"display_name": "   ", "email": " Alice@example.com "})") << u"Alice"_s << u"A"_s;
        QTest::addRow("e-mail without @ whole") << record(R"({"email": "alice"})") << u"alice"_s << u"a"_s;
        // Here an e-mail exists but its local part is empty, so the name stays empty and only the
        // initial falls back. Without any e-mail, as in the next row, the name has a fallback too.
        QTest::addRow("e-mail beginning with @: no name") << record(R"({"display_name": null, "email": "@example.com"})") << QString() << u"鸣"_s;
        QTest::addRow("neither") << QJsonObject() << u"鸣啾啾用户"_s << u"鸣"_s;
        // The bird takes two UTF-16 units. Taking only the first QChar would leave half a
        // surrogate pair, which cannot be displayed.
        QTest::addRow("emoji outside the basic plane taken whole") << record(R"({"display_name": "🐦 小鸣"})") << u"🐦 小鸣"_s << u"🐦"_s;
        QTest::addRow("rare CJK outside the basic plane") << record(R"({"display_name": "𠀀字"})") << u"𠀀字"_s << u"𠀀"_s;
    }

    void displayNameAndInitial()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(Profile::fromJson(profile).shownName(), name);
        QCOMPARE(Profile::fromJson(profile).initial(), initial);
    }

    void initialOfRawNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");

        QTest::addRow("empty") << QString() << u"鸣"_s;
        QTest::addRow("spaces") << u" \t "_s << u"鸣"_s;
        QTest::addRow("leading spaces skipped") << u"  Bo"_s << u"B"_s;
        // A high surrogate followed by "x" forms no pair, so just the one unit is taken; always
        // taking two after a high surrogate would swallow the "x".
        QTest::addRow("a lone surrogate stays one unit") << QString(QChar(0xD83D)) + u"x"_s << QString(QChar(0xD83D));
    }

    void initialOfRawNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(Profile::initialOf(name), initial);
    }
};

// Runs the slots with a core application and no GUI, which is enough here. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MessageTest)
#include "tst_message.moc"
