/*
 * Finds a narrower wrap width by repeated trial layouts: the line count at full width sets the
 * limit, and a binary search looks for the smallest width that stays within it.
 */
#include "controls/linebalancer.h"

#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace {

int lineCountAt(const QString &text, const QFont &font, qreal width, QTextOption::WrapMode wrapMode)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrapMode);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text this line takes, and the next createLine() continues
        // from there.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

qreal LineBalancer::balancedWidth(const QString &text, const QFont &font, qreal available, int wrapMode)
{
    const auto mode = static_cast<QTextOption::WrapMode>(wrapMode);
    // These modes do not break lines to fit a width, so narrowing would achieve nothing.
    if (available <= 0 || text.isEmpty() || mode == QTextOption::NoWrap || mode == QTextOption::ManualWrap)
        return available;
    const int lines = lineCountAt(text, font, available, mode);
    if (lines < 2)
        return available;

    // Whole pixels are enough: narrowest width that still needs no more lines.
    qreal fits = available;
    // Taken as too narrow without measuring. With 300 available and two lines the search starts
    // between 150 and 300 and tries 225; if that still gives two lines, it tries 187 next.
    qreal tooNarrow = std::floor(available / lines);
    while (fits - tooNarrow > 1) {
        const qreal middle = std::floor((fits + tooNarrow) / 2);
        if (lineCountAt(text, font, middle, mode) > lines)
            tooNarrow = middle;
        else
            fits = middle;
    }
    return fits;
}
