/*
 * Checks the theme from its values to its use in QML. The first tests compare the result of
 * buildAppTheme() with literal colours, sizes and text styles, then make sure the fonts behind it
 * can be drawn. Next, the module's QML sources are searched for names the theme lacks, and small
 * probe components read values through the Theme singleton. The last tests cover line widths,
 * which are snapped to whole device pixels for a screen's ratio. The tests share one constant
 * theme with the unsnapped design values, so their order does not matter.
 */
#include "theme/apptheme.h"
#include "theme/devicepixels.h"
#include "theme/theme.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Names the module's QML plugin so that a static build links it in. The probes below import Tovana
// and could not be created without it.
Q_IMPORT_QML_PLUGIN(TovanaPlugin)

using namespace Qt::StringLiterals;

namespace
{
// The QColor constructor for a QRgb ignores the alpha byte; fromRgba keeps it, so the leading FF
// in the expected values is really compared.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Marks a text-role value that the brand leaves to the Material default.
constexpr qreal materialDefault = -1000;
}

// The theme carries the brand's values, its fonts are really there, and QML
// reads it through the Theme singleton.
class AppThemeTest : public QObject
{
    Q_OBJECT

    const AppTheme m_theme = buildAppTheme();

private Q_SLOTS:
    // QVariant columns let colours, lengths, weights, flags and text go through one test function.
    // Each row is reported under its own name, so one wrong value does not hide the others.
    void brandValues_data()
    {
        QTest::addColumn<QVariant>("actual");
        QTest::addColumn<QVariant>("expected");

        const ColorScheme &c = m_theme.colors;
        // addRow() takes a printf format. Passing the name as an argument to "%s" keeps a percent
        // sign in a name from being read as a placeholder.
        const auto row = [](const char *name, const QVariant &actual, const QVariant &expected) { QTest::addRow("%s", name) << actual << expected; };
        row("primary", c.primary, argb(0xFF08766B));
        row("on primary", c.onPrimary, QColor(Qt::white));
        row("primary container", c.primaryContainer, argb(0xFFD9F2ED));
        row("on primary container", c.onPrimaryContainer, argb(0xFF064C46));
        row("secondary", c.secondary, argb(0xFF3E746C));
        row("on secondary", c.onSecondary, QColor(Qt::white));
        row("error", c.error, argb(0xFFD44848));
        row("on error", c.onError, QColor(Qt::white));
        row("surface", c.surface, QColor(Qt::white));
        row("on surface", c.onSurface, argb(0xFF10231E));
        row("outline", c.outline, argb(0xFFE2E9E6));
        row("background", c.background, QColor(Qt::white));
        row("on background", c.onBackground, QColor(Qt::black));
        row("page background", c.pageBackground, argb(0xFFF4F7F5));
        row("muted text", c.mutedText, argb(0xFF65736E));
        row("input hint", c.inputHint, argb(0xFF99A6A1));
        row("input icons", c.inputIcon, argb(0xFF74837D));
        row("input fill", c.inputFill, argb(0xFFF8FAF9));

        const CardLook &card = m_theme.card;
        row("card colour", card.color, QColor(Qt::white));
        row("card elevation", card.elevation, 0.0);
        row("card margin", card.margin, 0.0);
        row("card radius", card.radius, 20.0);
        row("card border", card.borderWidth, 1.0);
        // The same outline colour returns for the idle input, the outlined button and the divider.
        // Each use has its own row, because a look could drift from the colour scheme while the
        // scheme itself stays right.
        row("card border colour", card.borderColor, argb(0xFFE2E9E6));

        const InputLook &input = m_theme.input;
        row("input fill look", input.fill, argb(0xFFF8FAF9));
        row("input padding", input.padding, 16.0);
        row("input radius", input.radius, 14.0);
        row("input idle border", input.idleBorderWidth, 1.0);
        row("input idle border colour", input.idleBorderColor, argb(0xFFE2E9E6));
        // The design value, before any snapping. On a screen the width becomes 2 or 3 whole device
        // pixels, which linesInWholeDevicePixels() checks.
        row("input focus border", input.focusBorderWidth, 1.5);
        row("input focus border colour", input.focusBorderColor, argb(0xFF08766B));
        row("input error border", input.errorBorderWidth, 1.0);
        row("input error border colour", input.errorBorderColor, argb(0xFFD44848));
        row("input label", input.labelColor, argb(0xFF65736E));
        row("input hint look", input.hintColor, argb(0xFF99A6A1));
        row("input icon look", input.iconColor, argb(0xFF74837D));

        const ButtonLook &filled = m_theme.filledButton;
        row("filled button height", filled.minHeight, 50.0);
        row("filled button radius", filled.radius, 14.0);
        row("filled button label size", filled.labelFont.pixelSize(), 15);
        // Cast to int on both sides, so that the enum values are compared and printed as plain
        // numbers.
        row("filled button label weight", int(filled.labelFont.weight()), int(QFont::DemiBold));
        row("filled button container", filled.container, argb(0xFF08766B));
        row("filled button label", filled.content, QColor(Qt::white));

        const ButtonLook &outlined = m_theme.outlinedButton;
        row("outlined button height", outlined.minHeight, 46.0);
        row("outlined button radius", outlined.radius, 14.0);
        row("outlined button label", outlined.content, argb(0xFF10231E));
        row("outlined button border", outlined.borderWidth, 1.0);
        row("outlined button border colour", outlined.borderColor, argb(0xFFE2E9E6));

        row("icon button icon", m_theme.iconButton.iconColor, argb(0xFF65736E));
        row("icon button highlight radius", m_theme.iconButton.highlightRadius, 12.0);

        row("dialog colour", m_theme.dialog.color, QColor(Qt::white));
        row("dialog elevation", m_theme.dialog.elevation, 18.0);
        // Given as a fraction because argb() has only 255 steps of alpha: 0.16 × 255 is 40.8, and
        // the nearest step, 41, would be about 0.161.
        row("dialog shadow", m_theme.dialog.shadowColor, QColor::fromRgbF(0, 0, 0, 0.16));
        row("dialog radius", m_theme.dialog.radius, 24.0);

        row("notice floats", m_theme.notice.floating, true);
        row("notice colour", m_theme.notice.color, argb(0xFF10231E));
        row("notice text", m_theme.notice.textColor, QColor(Qt::white));
        row("notice radius", m_theme.notice.radius, 14.0);

        row("tooltip colour", m_theme.tooltip.color, argb(0xFF10231E));
        row("tooltip radius", m_theme.tooltip.radius, 8.0);
        row("tooltip text", m_theme.tooltip.textColor, QColor(Qt::white));
        row("tooltip text size", m_theme.tooltip.textSize, 12.0);

        row("divider colour", m_theme.divider.color, argb(0xFFE2E9E6));
        row("divider thickness", m_theme.divider.thickness, 1.0);
        row("divider space", m_theme.divider.space, 1.0);

        row("navigation bar height", m_theme.navigationBar.height, 68.0);
        row("navigation bar colour", m_theme.navigationBar.color, QColor(Qt::white));
        row("navigation indicator", m_theme.navigationBar.indicatorColor, argb(0xFFD9F2ED));
        row("navigation labels", m_theme.navigationBar.labelsAlwaysShown, true);

        // The window shows the page background wherever no screen draws, under the client's name.
        row("window colour", m_theme.window.color, argb(0xFFF4F7F5));
        row("window title", m_theme.window.title, u"鸣啾啾"_s);
    }

    void brandValues()
    {
        QFETCH(QVariant, actual);
        QFETCH(QVariant, expected);
        QCOMPARE(actual, expected);
    }

    void brandTextRoles_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("letterSpacing");
        QTest::addColumn<qreal>("lineHeight");

        const TypeScale &t = m_theme.type;
        const QColor text = argb(0xFF10231E);
        // From here on two values mean "not checked": materialDefault for spacing or line height,
        // and an invalid QColor for the colour. A number outside any sensible range is used
        // because 0.0 is itself a spacing to test.
        QTest::addRow("display small") << t.displaySmall << 36 << 700 << text << -1.1 << 1.18;
        QTest::addRow("headline medium") << t.headlineMedium << 28 << 700 << text << -0.6 << 1.2;
        QTest::addRow("headline small") << t.headlineSmall << 22 << 600 << text << -0.3 << 1.3;
        QTest::addRow("title large") << t.titleLarge << 20 << 600 << text << materialDefault << 1.35;
        QTest::addRow("title medium") << t.titleMedium << 16 << 600 << text << materialDefault << 1.4;
        QTest::addRow("body large") << t.bodyLarge << 16 << 400 << text << materialDefault << 1.55;
        QTest::addRow("body medium") << t.bodyMedium << 14 << 400 << argb(0xFF65736E) << materialDefault << 1.5;
        // Here the colour and the line height are left open, but the spacing of 0.0 is compared
        // like any other value.
        QTest::addRow("label large") << t.labelLarge << 14 << 600 << QColor() << 0.0 << materialDefault;
    }

    void brandTextRoles()
    {
        QFETCH(TextStyle, style);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(QColor, color);
        QFETCH(qreal, letterSpacing);
        QFETCH(qreal, lineHeight);

        QCOMPARE(style.font.pixelSize(), size);
        QCOMPARE(int(style.font.weight()), weight);
        // A default QColor is invalid, which is how a row leaves the colour out.
        if (color.isValid()) {
            QCOMPARE(style.color, color);
        }
        if (letterSpacing != materialDefault) {
            // QFont keeps spacing in 1/64 pixel steps.
            QCOMPARE(style.font.letterSpacingType(), QFont::AbsoluteSpacing);
            // A tolerance of one step: -1.1 × 64 is -70.4, kept as -70, which reads back as
            // -1.09375. That is about 0.006 away and passes, while a spacing of -1.0 would be 0.1
            // away and fail.
            QVERIFY2(qAbs(style.font.letterSpacing() - letterSpacing) <= 1.0 / 64, qPrintable(QString::number(style.font.letterSpacing())));
        }
        if (lineHeight != materialDefault) {
            QCOMPARE(style.lineHeight, lineHeight);
        }
    }

    void everyTextHasTheBrandFamilyAndAnInstalledCjkFallback()
    {
        // Two families in a fixed order: the brand's first, then the fallback for the characters
        // it lacks. Only the fallback has to be installed for this test.
        QCOMPARE(m_theme.fontFamilies.size(), 2);
        QCOMPARE(m_theme.fontFamilies.constFirst(), u"Segoe UI"_s);
        const QString fallback = m_theme.fontFamilies.constLast();
        QVERIFY2(QFontDatabase::families().contains(fallback), qPrintable(fallback + u" is not installed"_s));
        // Being installed is not enough; the font database must also list the family as supporting
        // Simplified Chinese.
        QVERIFY(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(fallback));

        const TypeScale &t = m_theme.type;
        // Goes through the fifteen roles, including those without a row in brandTextRoles_data().
        // A role left on the application's default font would be found here.
        for (const TextStyle *style :
             {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium, &t.headlineSmall, &t.titleLarge, &t.titleMedium,
              &t.titleSmall, &t.bodyLarge, &t.bodyMedium, &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall}) {
            QCOMPARE(style->font.families(), m_theme.fontFamilies);
        }
        // Chinese text in the default style draws real glyphs, not boxes.
        QVERIFY(QFontMetricsF(t.bodyMedium.font).inFontUcs4(U'鸣'));
    }

    void iconFontDrawsLigatures()
    {
        // Built in, so that no platform needs them installed: the filled style and the outlined one.
        QVERIFY(QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(u":/assets/fonts/MaterialIcons-Regular.ttf"_s))
                    .contains(m_theme.iconFamily));
        QVERIFY(QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(u":/assets/fonts/MaterialIconsOutlined-Regular.ttf"_s))
                    .contains(m_theme.outlinedIconFamily));
        // With the same name for both styles, Qt would have no way to tell the filled font from
        // the outlined one by family.
        QVERIFY(m_theme.outlinedIconFamily != m_theme.iconFamily);
        QFont outlined(m_theme.outlinedIconFamily);
        // QFontInfo reports the font that is really used. Qt quietly substitutes another family
        // for one it cannot find, and then the two names differ.
        QCOMPARE(QFontInfo(outlined).family(), m_theme.outlinedIconFamily);
        outlined.setPixelSize(24);
        // At 24 pixels one glyph is about 24 wide, so 30 leaves a little room while the five
        // letters drawn one by one would exceed it.
        QVERIFY(QFontMetricsF(outlined).horizontalAdvance(u"inbox"_s) < 30);
        QFont icons(m_theme.iconFamily);
        QCOMPARE(QFontInfo(icons).family(), m_theme.iconFamily);
        icons.setPixelSize(24);
        // A ligature name becomes one glyph about one em wide, not a row of letters.
        QVERIFY(QFontMetricsF(icons).horizontalAdvance(u"visibility_off"_s) < 30);
    }

    // A misspelt Theme.<look>.<value> reads as undefined, which QML takes
    // silently as "reset" for many properties; so every one the module's QML
    // names must exist on the theme.
    void everyLookTheQmlNamesExists()
    {
        // The list of valid names comes from the C++ meta-object, so a property added to Theme is
        // accepted here without a change to the test.
        const QMetaObject &theme = Theme::staticMetaObject;
        // Captures one or two names after Theme. "Theme.input.radius" gives "input" and "radius",
        // "Theme.iconFamily" just the first. Deeper parts are not checked: of
        // "Theme.type.headlineMedium.font", "font" is ignored. The match is on plain text, so a
        // reference inside a QML comment counts as well.
        const QRegularExpression reference(u"\\bTheme\\.(\\w+)(?:\\.(\\w+))?"_s);
        int files = 0;
        QStringList unknown;
        for (QDirIterator it(u":/qt/qml/Tovana"_s, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = reference.globalMatch(source); match.hasNext();) {
                const QRegularExpressionMatch found = match.next();
                const int look = theme.indexOfProperty(found.captured(1).toLatin1().constData());
                // Covers properties only. A QML call to a method of Theme would be listed here as
                // unknown too. With no such property there is no type to look the second name up
                // in, so the search moves on.
                if (look < 0) {
                    unknown.append(found.captured(0));
                    continue;
                }
                // Looks with named values are gadgets and have a meta-object. For a plain value
                // such as a string it is null, and a second name, as in "Theme.iconFamily.length",
                // belongs to QML and is not judged here.
                const QMetaObject *gadget = theme.property(look).metaType().metaObject();
                if (gadget && found.hasCaptured(2) && gadget->indexOfProperty(found.captured(2).toLatin1().constData()) < 0) {
                    unknown.append(found.captured(0));
                }
            }
        }
        // Guards against a search that finds nothing: with a changed resource path the loop would
        // not run, the list of unknown names would stay empty and the test would pass without
        // having read a file.
        QVERIFY2(files > 10, "the module's QML is in the resources");
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u", "_s)));
    }

    void qmlReadsTheTheme()
    {
        QQmlEngine engine;
        // The module lies in the resources under this path, and the engine needs it to resolve
        // "import Tovana".
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Tovana
            QtObject {
                property color primary: Theme.colors.primary
                property real inputRadius: Theme.input.radius
                property int headlineSize: Theme.type.headlineMedium.font.pixelSize
                property real headlineLineHeight: Theme.type.headlineMedium.lineHeight
                property real filledButtonHeight: Theme.filledButton.minHeight
                property string iconFamily: Theme.iconFamily
            })",
                          QUrl(u"qrc:/theme-probe.qml"_s));
        // create() leaves ownership with the caller and returns null on an error in the QML, whose
        // text then becomes the failure message. The probe is declared after the engine and is
        // therefore destroyed before it.
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("primary").value<QColor>(), argb(0xFF08766B));
        QCOMPARE(probe->property("inputRadius").toReal(), 14.0);
        QCOMPARE(probe->property("headlineSize").toInt(), 28);
        QCOMPARE(probe->property("headlineLineHeight").toReal(), 1.2);
        QCOMPARE(probe->property("filledButtonHeight").toReal(), 50.0);
        // Compared with the C++ theme rather than a literal, because iconFontDrawsLigatures()
        // already ties that name to the bundled font.
        QCOMPARE(probe->property("iconFamily").toString(), m_theme.iconFamily);
    }

    void linesInWholeDevicePixels_data()
    {
        QTest::addColumn<qreal>("ratio");
        // In device pixels: a 1 px border, the 2 px focus ring and its 2 px
        // distance from the control, the 1.5 px border of a focused input.
        QTest::addColumn<int>("hairline");
        QTest::addColumn<int>("ring");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("inputFocus");

        // The expected counts are the design width times the ratio, rounded to the nearest whole
        // number with halves going up. At 125% the ring is 2 × 1.25 = 2.5, so 3, and the input
        // border 1.5 × 1.25 = 1.875, so 2. At 150% that border is 2.25 and stays at 2. The doubled
        // percent sign is printf's escape for one.
        QTest::addRow("100%%") << 1.0 << 1 << 2 << 2 << 2;
        QTest::addRow("125%%") << 1.25 << 1 << 3 << 3 << 2;
        QTest::addRow("150%%") << 1.5 << 2 << 3 << 3 << 2;
        QTest::addRow("175%%") << 1.75 << 2 << 4 << 4 << 3;
        QTest::addRow("200%%") << 2.0 << 2 << 4 << 4 << 3;
    }

    // Every line of the theme covers the same count of device pixels
    // wherever it falls, and none disappears.
    void linesInWholeDevicePixels()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, hairline);
        QFETCH(int, ring);
        QFETCH(int, gap);
        QFETCH(int, inputFocus);

        // Yields a separate theme and leaves m_theme alone, so each ratio starts from the design
        // values and not from widths already snapped for another one.
        const AppTheme theme = snappedToDevicePixels(m_theme, ratio);
        // Snapped widths are still logical units and have to be scaled back to be counted: a
        // border of 1 at 125% becomes 0.8, and 0.8 × 1.25 is one device pixel.
        const auto devicePixels = [ratio](qreal logical) { return logical * ratio; };
        QCOMPARE(devicePixels(snapToDevicePixels(1, ratio)), hairline);
        QCOMPARE(devicePixels(theme.card.borderWidth), hairline);
        QCOMPARE(devicePixels(theme.outlinedButton.borderWidth), hairline);
        QCOMPARE(devicePixels(theme.input.idleBorderWidth), hairline);
        QCOMPARE(devicePixels(theme.input.errorBorderWidth), hairline);
        QCOMPARE(devicePixels(theme.inlineNotice.borderWidth), hairline);
        QCOMPARE(devicePixels(theme.divider.thickness), hairline);
        QCOMPARE(devicePixels(theme.interaction.focusRingWidth), ring);
        QCOMPARE(devicePixels(theme.interaction.focusRingGap), gap);
        QCOMPARE(devicePixels(theme.input.focusBorderWidth), inputFocus);
        // No border where the design has none.
        QCOMPARE(theme.filledButton.borderWidth, 0.0);
        QCOMPARE(snapToDevicePixels(0.2, ratio) * ratio, 1.0);
    }

    // The window tells the theme its screen's ratio; what QML reads follows.
    void qmlReadsLinesForTheWindowsScreen()
    {
        // An engine of its own, so that the ratio set below does not reach the Theme singleton of
        // another test.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Tovana
            QtObject {
                property real hairline: Theme.hairline
                property real ring: Theme.interaction.focusRingWidth
                property real cardBorder: Theme.card.borderWidth
            })",
                          QUrl(u"qrc:/theme-lines-probe.qml"_s));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        // Fetches the very instance the probe is bound to, as a singleton exists once per engine.
        // If the type is not registered under this name and version there is no instance, which
        // the next line catches.
        auto *theme = engine.singletonInstance<Theme *>(qmlTypeId("Tovana", 1, 0, "Theme"));
        QVERIFY(theme);
        theme->setDevicePixelRatio(1.25);
        // Read straight after the setter, without reloading the probe, so the theme has to
        // announce the change for the bindings to follow. One device pixel at 1.25 is 0.8, and a
        // ring of three is 2.4.
        QCOMPARE(probe->property("hairline").toReal(), 0.8);
        QCOMPARE(probe->property("ring").toReal(), 2.4);
        QCOMPARE(probe->property("cardBorder").toReal(), 0.8);
        // The second change shows that snapping starts from the design again. Snapping the ring of
        // 2.4 once more would give 3.6, rounded to 4 device pixels, or about 2.67; from the
        // design's 2 it is 3 device pixels, which is the 2.0 expected below.
        theme->setDevicePixelRatio(1.5);
        // Scaled back before comparing, because two device pixels at this ratio are 1.333… and
        // have no exact literal.
        QCOMPARE(probe->property("hairline").toReal() * 1.5, 2.0);
        QCOMPARE(probe->property("ring").toReal(), 2.0);
    }
};

// The generated main() creates the application before the test object. That order matters here:
// m_theme is built together with the object, and fonts can only be used once a GUI application
// exists.
QTEST_MAIN(AppThemeTest)
#include "tst_apptheme.moc"
