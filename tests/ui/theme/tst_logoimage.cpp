#include "theme/logoimageprovider.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

// The brand logo: read from the PNG built into the client at the size asked,
// without loading Qt's image format plugins.
class LogoImageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void providerGivesTheLogoAtTheAskedSize_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("delivered");
        const QSize original(256, 256);
        QTest::newRow("twice a 42 wide tile") << u"logo"_s << QSize(84, 84) << QSize(84, 84);
        QTest::newRow("no size asked") << u"logo"_s << QSize() << original;
        QTest::newRow("one side asked") << u"logo"_s << QSize(84, 0) << original;
        // Keeps its proportions and covers the box, as a fitted Image asks for.
        QTest::newRow("wider box") << u"logo"_s << QSize(120, 60) << QSize(120, 120);
        QTest::newRow("unknown id") << u"other"_s << QSize(84, 84) << QSize();
    }

    void providerGivesTheLogoAtTheAskedSize()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, delivered);
        LogoImageProvider provider;
        QSize originalSize;
        std::unique_ptr<QQuickTextureFactory> texture(provider.requestTexture(id, &originalSize, requested));
        if (delivered.isEmpty()) {
            QVERIFY(!texture);
            return;
        }
        QVERIFY(texture);
        QCOMPARE(texture->textureSize(), delivered);
        QCOMPARE(texture->image().size(), delivered);
        QVERIFY(texture->image().hasAlphaChannel());
        QCOMPARE(originalSize, QSize(256, 256));
    }

    // Reading any image from a file makes Qt Quick load every image format
    // plugin to list what they read; the logo must not pay for that.
    void logoShowsWithoutImageFormatPlugins()
    {
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(view.engine());
        component.setData("import Tovana\nLogoImage { edge: 42 }", QUrl(u"qrc:/qt/qml/Tovana/logotest.qml"_s));
        std::unique_ptr<QQuickItem> logo(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(logo, qPrintable(component.errorString()));
        logo->setParentItem(view.contentItem());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QCOMPARE(logo->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(logo->property("sourceSize").toSize(), QSize(84, 84));
        QCOMPARE(logo->size(), QSizeF(42, 42));
        QCOMPARE(logo->property("implicitWidth").toReal(), 84.0);
#if defined(Q_OS_LINUX)
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image format plugin was loaded");
#endif
    }
};

QTEST_MAIN(LogoImageTest)
#include "tst_logoimage.moc"
