/*
 * Pins down the text formatLogLine makes from a time, a message type, a category and a message.
 * One test compares whole lines for a fixed time; the other cuts the time off the front of a line
 * and parses it back. Both take their cases from data tables, so a new case is a new row.
 */
#include "logging/loglineformat.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A line of the log file: one per message, whatever the message holds, with
// a time that reads back as the same instant. Tests run in UTC+8.
class LogLineFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneLinePerMessage_data()
    {
        QTest::addColumn<QtMsgType>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // The time the test below builds from local date and time, hence the offset of UTC+8. Its
        // one-digit month, day and hour and its 45 milliseconds show that every field is padded
        // with zeros.
        const QString time = u"2024-03-05T09:07:03.045+08:00"_s;
        QTest::addRow("debug") << QtDebugMsg << u"stream opened"_s << time + u" debug tovana.api: stream opened\n"_s;
        QTest::addRow("info") << QtInfoMsg << u"stream opened"_s << time + u" info tovana.api: stream opened\n"_s;
        QTest::addRow("warning") << QtWarningMsg << u"stream opened"_s << time + u" warning tovana.api: stream opened\n"_s;
        QTest::addRow("critical") << QtCriticalMsg << u"stream opened"_s << time + u" critical tovana.api: stream opened\n"_s;
        QTest::addRow("fatal") << QtFatalMsg << u"stream opened"_s << time + u" fatal tovana.api: stream opened\n"_s;
        QTest::addRow("chinese") << QtWarningMsg << u"无法连接到服务器"_s << time + u" warning tovana.api: 无法连接到服务器\n"_s;
        QTest::addRow("line break") << QtWarningMsg << u"first\nsecond"_s << time + u" warning tovana.api: first\\nsecond\n"_s;
        // The line break that ends the message is spelled out as well; only the last one here is
        // real.
        QTest::addRow("windows line break") << QtWarningMsg << u"first\r\nsecond\n"_s << time + u" warning tovana.api: first\\r\\nsecond\\n\n"_s;
        QTest::addRow("empty") << QtWarningMsg << QString() << time + u" warning tovana.api: \n"_s;
    }

    void oneLinePerMessage()
    {
        QFETCH(QtMsgType, type);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QDateTime time(QDate(2024, 3, 5), QTime(9, 7, 3, 45));
        const QByteArray line = formatLogLine(time, type, u"tovana.api", message);
        QCOMPARE(QString::fromUtf8(line), expected);
        // Holds the rule by itself, even if a row's expected text had a stray line break.
        QCOMPARE(line.count('\n'), 1);
    }

    // Around a change of the clocks the local time alone is ambiguous; the
    // offset written with it is not.
    void timeReadsBackAsTheSameInstant_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addRow("now") << QDateTime::currentDateTime();
        QTest::addRow("new year in UTC") << QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime();
        // Rounding the 999 up would carry this time into the next year.
        QTest::addRow("last millisecond") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
    }

    void timeReadsBackAsTheSameInstant()
    {
        QFETCH(QDateTime, time);
        const QByteArray line = formatLogLine(time, QtWarningMsg, u"tovana.ui", u"x");
        // The time has no space in it, so the first space in the line ends it.
        const QDateTime read = QDateTime::fromString(QString::fromUtf8(line.left(line.indexOf(' '))), Qt::ISODateWithMs);
        QVERIFY(read.isValid());
        // Milliseconds since the epoch compare the instants, whatever zone or offset each value
        // carries.
        QCOMPARE(read.toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(LogLineFormatTest)
#include "tst_loglineformat.moc"
