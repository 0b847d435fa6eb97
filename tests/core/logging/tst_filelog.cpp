/*
 * Checks the file log from the outside: messages go in through Qt's logging macros and are looked
 * for in tovana.log and in the handler that was installed before it. That handler is `receive`,
 * which initTestCase puts in place before any test calls installFileLog; it records each message
 * and hands it on to the one it replaced. The record is shared by all tests and emptied before
 * each of them, while no test takes the file log out again.
 */
#include "filesizecap.h"
#include "logging/filelog.h"
#include "logging/logcategories.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{

// Stands for stderr or the debugger: the handler that was there before the
// file log. It passes messages on to QTest's own.
struct Received {
    QtMsgType type;
    QString category;
    QString message;
    friend bool operator==(const Received &, const Received &) = default;
};
QList<Received> received;
QtMessageHandler testHandler = nullptr;

void receive(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    received.append({type, QString::fromUtf8(context.category), message});
    testHandler(type, context, message);
}

QString logText(const QString &folder)
{
    QFile file(QDir(folder).filePath(u"tovana.log"_s));
    // A file that cannot be opened reads as empty text, so a check that some text is absent needs
    // another beside it that finds text in the same file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}

// The file log sees every message that gets through the categories and
// leaves the handler that was there before working as it did.
class FileLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testHandler = qInstallMessageHandler(receive); }

    void init() { received.clear(); }

    void writesTheFileAndPassesMessagesOn()
    {
        const QString folder = m_root.filePath(u"first/logs"_s);
        installFileLog(folder);
        qCWarning(lcUi, "打开了 %s", "收件箱");
        qWarning("without a category");
        qCDebug(lcUi, "below the category's level");

        // The debug message is missing here because its category drops it before any handler is
        // called.
        const QList<Received> expected{{QtWarningMsg, u"tovana.ui"_s, u"打开了 收件箱"_s}, {QtWarningMsg, u"default"_s, u"without a category"_s}};
        QCOMPARE(received, expected);
        const QStringList lines = logText(folder).split(u'\n');
        // Two lines that each end in a line break split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        // Only the end is compared, since the line starts with the time of the run.
        QVERIFY2(lines[0].endsWith(u" warning tovana.ui: 打开了 收件箱"_s), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(u" warning default: without a category"_s), qPrintable(lines[1]));
        QCOMPARE(lines[2], QString());
    }

    // Called again, it only moves the file: each message still reaches the
    // handler from before exactly once.
    void movesToAnotherFolder()
    {
        const QString first = m_root.filePath(u"moved/first"_s);
        const QString second = m_root.filePath(u"moved/second"_s);
        installFileLog(first);
        qCWarning(lcShell, "before the move");
        installFileLog(second);
        qCWarning(lcShell, "after the move");

        QCOMPARE(received.size(), 2);
        QVERIFY(logText(first).contains(u"before the move"_s));
        QVERIFY(!logText(first).contains(u"after the move"_s));
        QVERIFY(logText(second).contains(u"after the move"_s));
        QVERIFY(!logText(second).contains(u"before the move"_s));
    }

    // Nothing about the failure is logged, which would come back here.
    void anUnwritableFolderStillPassesMessagesOn_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addRow("a file where the folder would be") << false;
        QTest::addRow("a full disk") << true;
    }

    void anUnwritableFolderStillPassesMessagesOn()
    {
        QFETCH(bool, diskFull);
        QTemporaryDir root;
        QString folder;
        if (diskFull) {
#ifndef Q_OS_UNIX
            QSKIP("caps the size of files with setrlimit");
#endif
            folder = root.path();
        } else {
            // With a plain file at this path, no folder can be made beneath it.
            QFile file(root.filePath(u"file"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            folder = root.filePath(u"file/logs"_s);
        }
        installFileLog(folder);
        {
#ifdef Q_OS_UNIX
            // The optional makes the cap depend on the row and still lifts it at the end of this
            // block, before the results are compared. A cap of 0 bytes makes the first byte
            // written fail.
            std::optional<FileSizeCap> full;
            if (diskFull) {
                full.emplace(0);
            }
#endif
            qCCritical(lcSession, "first");
            qCCritical(lcSession, "second");
        }

        // Exactly two records: a message about the failure would be a third, and a handler that
        // gave up after the first failure would leave one.
        const QList<Received> expected{{QtCriticalMsg, u"tovana.session"_s, u"first"_s}, {QtCriticalMsg, u"tovana.session"_s, u"second"_s}};
        QCOMPARE(received, expected);
    }

private:
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(FileLogTest)
#include "tst_filelog.moc"
