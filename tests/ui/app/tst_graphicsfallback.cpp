#include "privatedisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;

namespace
{
// The processes whose environment holds `marker`: the client this test
// started, the one that started in its place (no one's child), and what they
// started. With `program`, only the live ones running it.
QList<qint64> processesMarkedWith(const QByteArray &marker, const QString &program = QString())
{
    QList<qint64> found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        QFile environment(u"/proc/%1/environ"_s.arg(entry));
        if (!program.isEmpty() && QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(entry)) != program) {
            continue;
        }
        if (isNumber && environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(marker)) {
            found.append(pid);
        }
    }
    return found;
}
}

// A window whose graphics cannot be set up: Qt Quick is asked for a renderer
// this build lacks, as a machine without a usable GPU would fail. The client
// must not end in Qt's abort, but start again on the software renderer and
// draw its first screen there.
class GraphicsFallbackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedGraphicsStartAgainOnTheSoftwareRenderer();
};

void GraphicsFallbackTest::failedGraphicsStartAgainOnTheSoftwareRenderer()
{
    PrivateDisplay display;
    QVERIFY2(!display.name().isEmpty(), qPrintable(display.error()));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkdir(u"runtime"_s));
    QFile::setPermissions(home.filePath(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString runtime = home.filePath(u"runtime"_s);

    QProcessEnvironment environment;
    environment.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"DISPLAY"_s, display.name());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"QSG_RHI_BACKEND"_s, u"metal"_s);
    environment.insert(u"TOVANA_REPORT_FIRST_FRAME"_s, u"1"_s);
    // Nothing answers there: the sign-in page needs no service to be drawn.
    environment.insert(u"TOVANA_API_BASE_URL"_s, u"http://127.0.0.1:9"_s);
    const QByteArray marker = "XDG_RUNTIME_DIR=" + runtime.toUtf8();
    const QString output = home.filePath(u"output.txt"_s);

    QProcess client;
    client.setProcessEnvironment(environment);
    // The client started in its place writes here too.
    client.setStandardOutputFile(output);
    client.setStandardErrorFile(output);
    client.start(QStringLiteral(TOVANA_EXECUTABLE), {});
    const auto cleanUp = qScopeGuard([&] {
        for (const qint64 pid : processesMarkedWith(marker)) {
            ::kill(pid_t(pid), SIGKILL);
        }
    });
    auto printed = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    QVERIFY2(client.waitForFinished(20000), qPrintable(printed()));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    QVERIFY2(printed().contains(u"graphics failed, starting again with the software renderer: Failed to initialize graphics backend for Metal"_s),
             qPrintable(printed()));
    // The renderer asked for cannot draw a frame: the one that did is the software renderer's.
    QTRY_VERIFY2_WITH_TIMEOUT(printed().contains(u"tovana-report sign-in"_s), qPrintable(printed()), 20000);
    QCOMPARE(processesMarkedWith(marker, QFileInfo(QStringLiteral(TOVANA_EXECUTABLE)).canonicalFilePath()).size(), 1);
}

QTEST_GUILESS_MAIN(GraphicsFallbackTest)
#include "tst_graphicsfallback.moc"
