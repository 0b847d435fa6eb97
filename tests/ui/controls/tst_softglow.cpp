#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

namespace
{
constexpr int shapeLeft = 100;
constexpr int shapeTop = 60;
constexpr int shapeSize = 80;

// A black glow around an 80 px square on white, without the square itself.
QImage renderGlow(qreal glowRadius, qreal spread, qreal alpha)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine);
    component.setData(u"import QtQuick\nimport Tovana\n"
                      "Window { width: 300; height: 200; color: 'white'; visible: true\n"
                      "  SoftGlow { x: %1; y: %2; width: %3; height: %3; glowRadius: %4; spread: %5; color: Qt.rgba(0, 0, 0, %6) } }"_s
                          .arg(shapeLeft)
                          .arg(shapeTop)
                          .arg(shapeSize)
                          .arg(glowRadius)
                          .arg(spread)
                          .arg(alpha)
                          .toUtf8(),
                      QUrl(u"qrc:/softglow-probe.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        qWarning() << component.errors();
        return {};
    }
    return window->grabWindow();
}

// How strongly the glow shows `outward` px left of the square, on the row
// through its middle: 0 for the white background, 1 for black.
double strength(const QImage &image, int outward)
{
    return 1.0 - QColor(image.pixel(shapeLeft - outward, shapeTop + shapeSize / 2)).valueF();
}
}

// The glow is drawn from stacked rectangles instead of a blur shader; it must
// keep the look of the rectangular glow it replaced, as measured on screen:
// about 0.38 of the colour at the shape's edge (more with spread), fading with
// the square of the distance to nothing 2.2 glow radii out, and as strong as
// its colour's alpha says.
class SoftGlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fadesLikeTheRectangularGlow_data()
    {
        QTest::addColumn<qreal>("glowRadius");
        QTest::addColumn<qreal>("spread");
        QTest::addColumn<double>("atEdge");
        QTest::addColumn<double>("reach");
        // A dialog's shadow, and the live dot's small glow that keeps its strength further out.
        QTest::addRow("shadow") << 16.0 << 0.0 << 0.38 << 35.2;
        QTest::addRow("live dot") << 4.0 << 0.2 << 0.47 << 7.04;
    }

    void fadesLikeTheRectangularGlow()
    {
        QFETCH(qreal, glowRadius);
        QFETCH(qreal, spread);
        QFETCH(double, atEdge);
        QFETCH(double, reach);
        const QImage image = renderGlow(glowRadius, spread, 1.0);
        QVERIFY(!image.isNull());

        // One layer's step, plus the antialiased edges of the layers.
        const double tolerance = atEdge / (glowRadius > 4 ? 12 : 6) + 0.04;
        const auto expected = [&](double outward) { return atEdge * (1 - outward / reach) * (1 - outward / reach); };
        for (int outward : {1, int(reach / 2)}) {
            QVERIFY2(std::abs(strength(image, outward) - expected(outward)) <= tolerance,
                     qPrintable(u"%1 px out: %2, expected about %3"_s.arg(outward).arg(strength(image, outward)).arg(expected(outward))));
        }
        for (int outward = 2; outward <= int(reach); ++outward) {
            QVERIFY2(strength(image, outward) <= strength(image, outward - 1) + 0.01, qPrintable(u"grows again %1 px out"_s.arg(outward)));
        }
        for (int beyond = int(reach) + 1; beyond <= int(reach) + 8; ++beyond) {
            QCOMPARE(strength(image, beyond), 0.0);
        }
    }

    void followsTheColoursAlpha_data()
    {
        QTest::addColumn<qreal>("alpha");
        QTest::addRow("a dialog's") << 0.16;
        QTest::addRow("a card's, below one 8-bit step per layer") << 0.07;
    }

    // Shadows use faint colours; the whole glow must scale with the alpha,
    // neither saturating where layers stack nor losing (or doubling) layers
    // whose share rounds to less than one step of 8-bit alpha.
    void followsTheColoursAlpha()
    {
        QFETCH(qreal, alpha);
        const QImage opaque = renderGlow(16, 0, 1.0);
        const QImage faint = renderGlow(16, 0, alpha);
        QVERIFY(!opaque.isNull() && !faint.isNull());
        for (int outward : {1, 6, 12}) {
            // Two steps of 8-bit colour.
            QVERIFY2(std::abs(strength(faint, outward) - alpha * strength(opaque, outward)) <= 2.0 / 255,
                     qPrintable(u"%1 px out: %2 with alpha %3, %4 opaque"_s.arg(outward).arg(strength(faint, outward)).arg(alpha).arg(strength(opaque, outward))));
        }
    }
};

QTEST_MAIN(SoftGlowTest)
#include "tst_softglow.moc"
