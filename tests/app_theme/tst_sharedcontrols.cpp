/*
 * Compiles each shared QML control on its own, one test row per file, so that a broken control is
 * reported by name.
 */
#include "transientnotice.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Links the statically built QML module into the test; without it nothing refers to the plugin.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

// The shared controls every screen is built from.
class SharedControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlLoads_data()
    {
        QTest::addColumn<QString>("file");
        // A new control has to be added here by hand to be covered.
        for (const char *name : {"MaterialIcon", "StyledText", "StateLayer", "ElevationShadow", "ButtonContent", "ButtonBase", "FilledButton",
                                 "OutlinedButton", "TextButton", "IconButton", "AppToolTip", "FilledTextField", "InlineNotice", "NoticeHost",
                                 "DialogFrame", "Divider", "SegmentOption", "SegmentedSwitch"}) {
            QTest::addRow("%s", name) << u"qrc:/qt/qml/Tovana/controls/%1.qml"_s.arg(QLatin1String(name));
        }
    }

    void everyControlLoads()
    {
        QFETCH(QString, file);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine, QUrl(file));
        // Ready means the file and the types it uses resolved; no control is created, so bindings
        // do not run.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
};

QTEST_MAIN(SharedControlsTest)
#include "tst_sharedcontrols.moc"
