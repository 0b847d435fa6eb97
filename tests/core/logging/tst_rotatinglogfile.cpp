/*
 * Runs RotatingLogFile on real temporary folders and reads back the files it leaves. Most tests
 * write numbered messages of equal length and give the size limit as a multiple of one line, so it
 * is known exactly which line must start a new file. The messages are then cut out of the files
 * and compared with the expected ranges of numbers. The rest covers threads writing at once,
 * places that cannot be written, and a write that fails half way.
 */
#include "filesizecap.h"
#include "logging/loglineformat.h"
#include "logging/rotatinglogfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

// The messages of a log file, in order; empty when there is no such file.
QStringList messagesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList messages;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The line break at the end of the file leaves an empty last part, which is no message.
        if (!line.isEmpty()) {
            // The colons in the time have no space after them, so the first ": " ends the prefix:
            // "… warning tovana.test: message 07" gives "message 07".
            messages << QString::fromUtf8(line.mid(line.indexOf(": ") + 2));
        }
    }
    return messages;
}

// Messages of one length, so that every line has the same size.
QString numbered(int number)
{
    // Padded to two digits, 7 gives "message 07"; the length stays the same up to 99.
    return u"message %1"_s.arg(number, 2, 10, QChar(u'0'));
}

// Size in bytes of one line with its line break, measured on a sample. It holds only for lines
// with the same type and category and a message from numbered(), so the tests that count in lines
// must write just those.
qint64 lineSize()
{
    return formatLogLine(QDateTime::currentDateTime(), QtWarningMsg, u"tovana.test", numbered(0)).size();
}

// Both ends are included.
QStringList numberedRange(int first, int last)
{
    QStringList messages;
    for (int number = first; number <= last; ++number) {
        messages << numbered(number);
    }
    return messages;
}

}

// The log on disk: bounded in size by rotation, whole lines from any
// thread, and silent when it cannot write.
class RotatingLogFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two lines fit in each file; two older files are kept.
    void rotatesAtTheLimitAndDropsTheOldest_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<QList<QStringList>>("expected"); // tovana.log, tovana.1.log, tovana.2.log
        QTest::addRow("one line") << 1 << QList<QStringList>{numberedRange(1, 1), {}, {}};
        // Reaching the limit does not rotate yet; only a line that no longer fits does.
        QTest::addRow("exactly the limit") << 2 << QList<QStringList>{numberedRange(1, 2), {}, {}};
        QTest::addRow("one line past the limit") << 3 << QList<QStringList>{numberedRange(3, 3), numberedRange(1, 2), {}};
        QTest::addRow("all files full") << 6 << QList<QStringList>{numberedRange(5, 6), numberedRange(3, 4), numberedRange(1, 2)};
        QTest::addRow("oldest dropped") << 7 << QList<QStringList>{numberedRange(7, 7), numberedRange(5, 6), numberedRange(3, 4)};
        QTest::addRow("dropped twice") << 11 << QList<QStringList>{numberedRange(11, 11), numberedRange(9, 10), numberedRange(7, 8)};
    }

    void rotatesAtTheLimitAndDropsTheOldest()
    {
        QFETCH(int, written);
        QFETCH(QList<QStringList>, expected);
        QTemporaryDir root;
        // Neither of the two folders exists yet, so the log has to create the whole path.
        const QString folder = root.filePath(u"logs/nested"_s);
        RotatingLogFile log(folder, 2 * lineSize(), 2);
        for (int number = 1; number <= written; ++number) {
            log.write(QtWarningMsg, u"tovana.test", numbered(number));
        }
        // Generation 0 is the current file and higher numbers are older. An empty list is expected
        // where no file has been made yet, as messagesIn returns one for a missing file.
        for (int generation = 0; generation < expected.size(); ++generation) {
            QCOMPARE(messagesIn(QDir(folder).filePath(RotatingLogFile::fileName(generation))), expected[generation]);
        }
        QVERIFY(!QFile::exists(QDir(folder).filePath(u"tovana.3.log"_s)));
    }

    // A log left by an earlier run is continued, and counts toward the limit.
    void continuesTheFileOfAnEarlierRun()
    {
        QTemporaryDir folder;
        {
            // The inner block destroys this log before the next one opens the same file.
            RotatingLogFile earlier(folder.path(), 2 * lineSize(), 1);
            earlier.write(QtWarningMsg, u"tovana.test", numbered(1));
        }
        RotatingLogFile later(folder.path(), 2 * lineSize(), 1);
        later.write(QtWarningMsg, u"tovana.test", numbered(2));
        QCOMPARE(messagesIn(folder.filePath(u"tovana.log"_s)), numberedRange(1, 2));
        later.write(QtWarningMsg, u"tovana.test", numbered(3));
        QCOMPARE(messagesIn(folder.filePath(u"tovana.log"_s)), numberedRange(3, 3));
        QCOMPARE(messagesIn(folder.filePath(u"tovana.1.log"_s)), numberedRange(1, 2));
    }

    // When the full file cannot be moved aside, the limit still holds.
    void startsOverWhenTheFullFileCannotBeMoved()
    {
        QTemporaryDir folder;
        // A folder with something in it can be neither deleted as a file nor replaced by a rename,
        // so the name for the full file stays taken.
        QVERIFY(QDir(folder.path()).mkpath(u"tovana.1.log/in the way"_s));
        RotatingLogFile log(folder.path(), 2 * lineSize(), 1);
        for (int number = 1; number <= 3; ++number) {
            log.write(QtWarningMsg, u"tovana.test", numbered(number));
        }
        QCOMPARE(messagesIn(folder.filePath(u"tovana.log"_s)), numberedRange(3, 3));
    }

    // Lines from threads writing at once are whole and none is lost, also
    // across rotations.
    void linesFromManyThreadsStayWhole()
    {
        constexpr int threadCount = 8;
        constexpr int linesPerThread = 1000;
        constexpr qint64 sizeLimit = 256 * 1024;
        const QString padding(200, u'x');
        QTemporaryDir folder;
        // 8000 lines of about 260 bytes make some 2 MB, or about eight files. With 40 older files
        // allowed none is dropped, so a missing line was lost in writing.
        RotatingLogFile log(folder.path(), sizeLimit, 40);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int thread = 0; thread < threadCount; ++thread) {
            // The log and the padding are shared by reference and outlive the threads, which are
            // waited for below. The thread number is copied because the loop goes on changing it.
            threads.emplace_back(QThread::create([&log, &padding, thread] {
                for (int line = 0; line < linesPerThread; ++line) {
                    log.write(QtWarningMsg, u"tovana.test", u"%1 %2 %3 end"_s.arg(thread).arg(line).arg(padding));
                }
            }));
            threads.back()->start();
        }
        for (const auto &thread : threads) {
            QVERIFY(thread->wait());
        }

        // Captures the thread and line numbers. The anchors and the exact count of x reject a line
        // that was cut short or has part of another in it.
        const QRegularExpression wholeLine(uR"(^\S+ warning tovana\.test: (\d+) (\d+) x{200} end$)"_s);
        QList<QList<int>> seen(threadCount);
        int files = 0;
        for (const QFileInfo &file : QDir(folder.path()).entryInfoList(QDir::Files)) {
            ++files;
            QFile read(file.filePath());
            QVERIFY(read.open(QIODevice::ReadOnly));
            QVERIFY(read.size() <= sizeLimit);
            const QList<QByteArray> lines = read.readAll().split('\n');
            // An empty last part means that the file ends with a line break, so no line is split
            // between two files. The loop below leaves this part out.
            QVERIFY(lines.last().isEmpty());
            for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
                const QRegularExpressionMatch match = wholeLine.match(QString::fromUtf8(lines[index]));
                QVERIFY2(match.hasMatch(), lines[index].constData());
                seen[match.captured(1).toInt()] << match.captured(2).toInt();
            }
        }
        // Without a rotation the test would not show that lines survive one.
        QVERIFY(files > 1);
        for (QList<int> &lines : seen) {
            // Neither the order of the files nor that of the lines is checked. After sorting, 1000
            // numbers from 0 to 999 without two equal neighbours mean that each line was found
            // exactly once.
            std::sort(lines.begin(), lines.end());
            QCOMPARE(lines.size(), linesPerThread);
            QCOMPARE(lines.first(), 0);
            QCOMPARE(lines.last(), linesPerThread - 1);
            QVERIFY(std::adjacent_find(lines.begin(), lines.end()) == lines.end());
        }
    }

    // The log is where it would report its own trouble: it writes nothing
    // and says nothing.
    void anUnwritablePlaceIsQuiet_data()
    {
        QTest::addColumn<QString>("blocker"); // put in the temporary folder
        QTest::addColumn<QString>("folder"); // the log's, inside the temporary folder
        QTest::addRow("a file where the folder would be") << u"file"_s << u"file/logs"_s;
        QTest::addRow("a folder where the file would be") << u"tovana.log"_s << u"."_s;
    }

    void anUnwritablePlaceIsQuiet()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, folder);
        QTemporaryDir root;
        // The blocker's name also picks its kind: "file" becomes a plain file, the other name a
        // folder.
        if (blocker == u"file"_s) {
            QFile file(root.filePath(blocker));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir(root.path()).mkdir(blocker));
        }
        // Set before the log is created, so that a warning from its constructor fails the test
        // too.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        RotatingLogFile log(root.filePath(folder), 2 * lineSize(), 1);
        for (int number = 1; number <= 5; ++number) {
            log.write(QtWarningMsg, u"tovana.test", numbered(number));
        }
        // Five lines are more than the limit of two. In the second row the folder in the way must
        // not be moved aside as if it were a full log.
        QVERIFY(!QFile::exists(root.filePath(u"tovana.1.log"_s)));
    }

    // After a failed write the file is left as it is, without half lines
    // added later, even once there is room again.
    void stopsAtTheFirstFailedWrite()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // Room for ten lines, so the four written here never call for a rotation.
        RotatingLogFile log(folder.path(), 10 * lineSize(), 1);
        {
            // The first line fits whole and the second is cut off half way.
            const FileSizeCap full(lineSize() + lineSize() / 2);
            log.write(QtWarningMsg, u"tovana.test", numbered(1));
            log.write(QtWarningMsg, u"tovana.test", numbered(2));
            log.write(QtWarningMsg, u"tovana.test", numbered(3));
        }
        // The cap is lifted by now, so this line could be written, but it would be joined to the
        // half line before it.
        log.write(QtWarningMsg, u"tovana.test", numbered(4));
        QFile file(folder.filePath(u"tovana.log"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), lineSize() + lineSize() / 2);
        QVERIFY(file.readLine().endsWith(numbered(1).toUtf8() + '\n'));
#else
        QSKIP("caps the size of files with setrlimit");
#endif
    }
};

QTEST_GUILESS_MAIN(RotatingLogFileTest)
#include "tst_rotatinglogfile.moc"
