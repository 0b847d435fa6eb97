/*
 * Starts the built programs as child processes, one per data row, and checks the exit code and
 * what reaches each output stream. The setup creates a private runtime directory and a listener
 * that stays open for all rows. Each row carries a program, its arguments, the exit code and text
 * fragments for both streams. The test body runs that row without the display variables and
 * afterwards looks for a connection on the listener, which would mean the program had gone on to
 * the hand-over.
 */
#include "platform/localsocketlinkreceiver.h"

#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The programs' command lines, run as a person would run them, in a hostile
// setting: no display, a service origin the client refuses, and a listener
// where a running client would take hand-overs. The usage, the version and a
// refused command line must come out before any of those matter.
class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        // Set before any child starts: systemEnvironment() picks the change up, so the children
        // get this directory as their runtime directory and not that of the user running the
        // tests.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY(m_runningClient.listen(LocalSocketLinkReceiver::defaultServerName()));
    }

    void exitsWithoutStarting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // Both text columns hold fragments that are searched for separately, in no fixed order, so
        // a row need not spell out the whole output.
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");

        const QString client = QStringLiteral(TOVANA_CLIENT_BINARY);
        // The newline belongs to the expected text, so a version with anything after it on the
        // same line does not match.
        const QString version = u"tovana " TOVANA_VERSION "\n"_s;
        const QStringList usage = {u"Usage: tovana"_s, u"mingjiujiu://"_s, u"TOVANA_API_BASE_URL"_s};
        // addRow() takes a printf-style format, so a percent sign in a row name would have to be
        // doubled.
        QTest::addRow("--help") << client << QStringList{u"--help"_s} << 0 << usage << QStringList();
        QTest::addRow("-h") << client << QStringList{u"-h"_s} << 0 << usage << QStringList();
        QTest::addRow("--version") << client << QStringList{u"--version"_s} << 0 << QStringList{version} << QStringList();
        QTest::addRow("-v") << client << QStringList{u"-v"_s} << 0 << QStringList{version} << QStringList();
        // Here "offscreen" is the value of -platform, a separate argument, while -style carries
        // its value after an equals sign. Neither form may be taken for a link or an unknown
        // option, which would end with 2.
        QTest::addRow("Qt's own options pass") << client << QStringList{u"-platform"_s, u"offscreen"_s, u"-style=Fusion"_s, u"-reverse"_s, u"--version"_s} << 0
                                               << QStringList{version} << QStringList();
        QTest::addRow("--background beside --version")
            << client << QStringList{u"--background"_s, u"--version"_s} << 0 << QStringList{version} << QStringList();
        QTest::addRow("--help names --background") << client << QStringList{u"--help"_s} << 0 << QStringList{u"--background"_s} << QStringList();
        QTest::addRow("Windows' activation flags pass")
            << client << QStringList{u"-ToastActivated"_s, u"-Embedding"_s, u"--version"_s} << 0 << QStringList{version} << QStringList();
        QTest::addRow("--help beside a link") << client << QStringList{u"mingjiujiu://authorize?x=1"_s, u"--help"_s} << 0 << usage << QStringList();
        // A refused command line ends with 2 and explains itself on standard error. The expected
        // list has four texts here: the complaint and the three fragments of the usage.
        QTest::addRow("--uninstall with a link") << client << QStringList{u"--uninstall"_s, u"mingjiujiu://a"_s} << 2 << QStringList()
                                                 << QStringList{u"--uninstall takes no link"_s} + usage;
        QTest::addRow("unknown option") << client << QStringList{u"--frobnicate"_s} << 2 << QStringList() << QStringList{u"frobnicate"_s} + usage;
        // The quotes are part of the search text, since a bare x could turn up elsewhere in the
        // output.
        QTest::addRow("unknown single-dash option") << client << QStringList{u"-x"_s} << 2 << QStringList() << QStringList{u"'x'"_s} + usage;
        QTest::addRow("two links") << client << QStringList{u"mingjiujiu://a"_s, u"mingjiujiu://b"_s} << 2 << QStringList()
                                   << QStringList{u"at most one link"_s} + usage;
        QTest::addRow("not a mingjiujiu link") << client << QStringList{u"https://example.com/"_s} << 2 << QStringList()
                                               << QStringList{u"not a mingjiujiu:// link"_s} + usage;
#ifdef TOVANA_SERVICE_BINARY
        // Present only in builds that define the service's path, so the number of rows depends on
        // the build.
        QTest::addRow("service --version") << QStringLiteral(TOVANA_SERVICE_BINARY) << QStringList{u"--version"_s} << 0
                                           << QStringList{u"tovana-service " TOVANA_VERSION "\n"_s} << QStringList();
#endif
    }

    void exitsWithoutStarting()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s}) {
            environment.remove(name);
        }
        environment.insert(u"TOVANA_API_BASE_URL"_s, u"http://example.com"_s);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // False after ten seconds, but also when the program could not be started at all;
        // errorString() tells the two apart. The macro returns from the test then, so nothing
        // below reads a half-finished run.
        QVERIFY2(process.waitForFinished(10000), qPrintable(process.errorString()));
        const QString standardOutput = QString::fromUtf8(process.readAllStandardOutput());
        const QString standardError = QString::fromUtf8(process.readAllStandardError());

        // Comes before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Prints the program's own complaint on failure, which says more than two differing
        // numbers would.
        QVERIFY2(process.exitCode() == exitCode, qPrintable(standardError));
        // Each text goes to one stream only: nothing expected on a stream means it stays empty.
        QCOMPARE(standardOutput.isEmpty(), out.isEmpty());
        QCOMPARE(standardError.isEmpty(), err.isEmpty());
        for (const QString &text : std::as_const(out)) {
            QVERIFY2(standardOutput.contains(text), qPrintable(standardOutput));
        }
        for (const QString &text : std::as_const(err)) {
            QVERIFY2(standardError.contains(text), qPrintable(standardError));
        }
        // Waits a little because a connection shows up only once the server has processed it. A
        // row that passes spends the full 100 ms here.
        QVERIFY2(!m_runningClient.waitForNewConnection(100), "the running client was contacted");
    }

private:
    // Declared before the server and so destroyed after it: the server closes while the directory
    // still exists.
    QTemporaryDir m_runtime;
    QLocalServer m_runningClient;
};

// Gives the test a QCoreApplication, so the test process itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
