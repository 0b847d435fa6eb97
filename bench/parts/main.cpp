// What making one part of the sign-in page costs the main thread: made once
// in a fresh process (what a start-up pays), then a second copy in the same
// process (what the part's own objects cost once Qt, the fonts and the QML
// types are warm). Processor time of the main thread, so other programs on
// the machine barely move it; run each part in several fresh processes and
// take the median.
//
//   tovana_bench_parts PART [--fonts-first]
//
// --fonts-first makes the page's font engines before the part, to tell what
// the fonts cost from what the rest costs. Needs a display (xcb) or
// QT_QPA_PLATFORM=offscreen; QT_QUICK_BACKEND=software for the software
// renderer.
#include "services/appservices.h"
#include "theme/apptheme.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextLayout>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>
#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

namespace
{
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Each part as the sign-in page makes it, with its texts.
const QMap<QString, QString> &parts()
{
    static const QMap<QString, QString> table{
        {u"page"_s, u"AuthPage { width: 1280; height: 760; services: appServices }"_s},
        {u"form"_s, u"AuthFormPane { width: 576; height: 760; pageState: AuthPageState { services: appServices } }"_s},
        {u"brand"_s, u"BrandStory { width: 704; height: 760 }"_s},
        {u"text-field"_s, uR"(FilledTextField { width: 420; label: "用户名或邮箱"; hint: "用户名 / name@example.com"; leadingIcon: "person" })"_s},
        {u"password-field"_s,
         uR"(FilledTextField { width: 420; label: "密码"; hint: "至少 8 位"; leadingIcon: "lock"; masked: true; trailingIcon: "visibility"; trailingToolTip: "显示密码" })"_s},
        {u"button"_s, uR"(FilledButton { width: 420; text: "登录鸣啾啾"; trailingIcon: "arrow_forward" })"_s},
        {u"switch"_s, uR"(SegmentedSwitch { width: 420; firstLabel: "登录"; secondLabel: "注册" })"_s},
        {u"headline"_s, uR"(StyledText { width: 420; textRole: Theme.type.headlineMedium; text: "欢迎回来" })"_s},
        {u"icon-button"_s, uR"(IconButton { iconName: "visibility"; toolTip: "显示密码" })"_s},
        {u"tooltip"_s, uR"(Item { AppToolTip { text: "显示密码" } })"_s},
        {u"circles"_s,
         uR"(Item { width: 704; height: 760; clip: true; OutlineCircle { diameter: 430; x: 704 - diameter * 0.6; y: -diameter * 0.4 } OutlineCircle { diameter: 390; x: 704 - diameter * 0.45; y: 760 - diameter * 0.62 } })"_s},
    };
    return table;
}

// The font engines the sign-in page asks for (pixel size, weight), as Qt
// reports them while it is made.
void makePageFonts()
{
    const AppTheme theme = buildAppTheme();
    struct Request {
        int pixelSize;
        int weight;
    };
    const Request text[]
        = {{12, 400}, {12, 500}, {12, 600}, {13, 500}, {13, 600}, {14, 400}, {14, 500}, {15, 400}, {15, 600}, {16, 400}, {22, 700}, {28, 700}, {44, 700}};
    const auto layOut = [](const QFont &font, const QString &sample) {
        QTextLayout layout(sample, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    };
    for (const Request &request : text) {
        QFont font;
        font.setFamilies(theme.fontFamilies);
        font.setPixelSize(request.pixelSize);
        font.setWeight(QFont::Weight(request.weight));
        layOut(font, u"欢迎回来登录注册 ABC abc 123"_s);
    }
    for (const int pixelSize : {16, 17, 20, 21, 22}) {
        QFont font(theme.iconFamily);
        font.setPixelSize(pixelSize);
        layOut(font, u"lock"_s);
    }
    QFont outlined(theme.outlinedIconFamily);
    outlined.setPixelSize(22);
    layOut(outlined, u"lock"_s);
}
}

int main(int argc, char *argv[])
{
    QQuickStyle::setStyle(u"Material"_s);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || !parts().contains(arguments.at(1))) {
        std::fprintf(stderr, "usage: tovana_bench_parts PART [--fonts-first]\nparts: %s\n", qPrintable(parts().keys().join(u", "_s)));
        return 2;
    }
    const QString part = arguments.at(1);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    AppServices services;
    engine.rootContext()->setContextProperty(u"appServices"_s, &services);
    // The client's window: Controls take the theme's font from it.
    QQmlComponent windowComponent(&engine);
    windowComponent.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Controls.Material
        import Tovana
        ApplicationWindow {
            width: 1280
            height: 760
            visible: true
            font: Theme.type.bodyMedium.font
            color: Theme.window.color
            Material.theme: Material.Light
        })",
                            QUrl(u"qrc:/qt/qml/Tovana/bench-window.qml"_s));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(windowComponent.create()));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(windowComponent.errorString()));
        return 1;
    }
    window->grabWindow();

    if (arguments.contains(u"--fonts-first"_s)) {
        const double start = threadMs();
        makePageFonts();
        std::printf("fonts first %.2f ms\n", threadMs() - start);
    }

    const QByteArray source = "import QtQuick\nimport QtQuick.Controls\nimport Tovana\n" + parts().value(part).toUtf8();
    for (const char *copy : {"first", "second"}) {
        const double start = threadMs();
        QQmlComponent component(&engine);
        component.setData(source, QUrl(u"qrc:/qt/qml/Tovana/bench-%1-%2.qml"_s.arg(part, QLatin1String(copy))));
        // Parented before it completes, as a screen is: its texts are laid
        // out once, in the window's font.
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext())));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        item->setParentItem(window->contentItem());
        component.completeCreate();
        const double made = threadMs();
        window->grabWindow();
        const double drawn = threadMs();
        std::printf("%s %s: made %.2f ms, drawn %.2f ms, objects %lld\n", qPrintable(part), copy, made - start, drawn - made,
                    static_cast<long long>(item->findChildren<QObject *>().size()));
    }
    return 0;
}
