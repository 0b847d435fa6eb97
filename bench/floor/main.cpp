// The floor the client's start-up, memory and idle figures are compared
// with: a Qt Quick window of the same size with a few Material controls and
// nothing else. It writes the CLOCK_MONOTONIC time of its first swapped frame
// in the client's report format, so bench/run reads both the same way.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
const char floorQml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    width: 1280
    height: 760
    visible: true
    title: "floor"
    Material.theme: Material.Light
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Label { text: "Sign in"; font.pixelSize: 28 }
        TextField { placeholderText: "E-mail"; Layout.preferredWidth: 320 }
        TextField { placeholderText: "Password"; echoMode: TextInput.Password; Layout.preferredWidth: 320 }
        CheckBox { text: "Remember me" }
        Button { text: "Sign in"; highlighted: true; Layout.fillWidth: true }
        BusyIndicator { running: false }
    }
}
)";

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
}

int main(int argc, char *argv[])
{
    QQuickStyle::setStyle(u"Material"_s);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject *object) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            return;
        }
        auto reported = std::make_shared<std::atomic<bool>>(false);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [reported] {
                if (!reported->exchange(true)) {
                    std::fprintf(stderr, "tovana-report first-frame %.3f\n", monotonicMs());
                    std::fflush(stderr);
                }
            },
            Qt::DirectConnection);
    });
    engine.loadData(QByteArray(floorQml), QUrl(u"floor.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return app.exec();
}
