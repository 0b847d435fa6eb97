/*
 * Writes a fixed line height into every block of the document, and does so again when the
 * document, the factor or the contents change. All three paths meet in apply().
 */
#include "message_center/textlineheight.h"

#include <QFontInfo>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

TextLineHeight::TextLineHeight(QObject *parent)
    : QObject(parent)
{
}

void TextLineHeight::setDocument(QQuickTextDocument *document)
{
    if (document == m_document) {
        return;
    }
    // Otherwise edits to the previous document would keep triggering apply() on the new one.
    disconnect(m_contentsChanged);
    m_document = document;
    if (m_document) {
        m_contentsChanged = connect(m_document->textDocument(), &QTextDocument::contentsChanged, this, [this] {
            if (!m_applying) {
                apply();
            }
        });
    }
    apply();
    Q_EMIT documentChanged();
}

void TextLineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(factor, m_factor)) {
        return;
    }
    m_factor = factor;
    apply();
    Q_EMIT factorChanged();
}

void TextLineHeight::apply()
{
    if (!m_document) {
        return;
    }
    QTextDocument *document = m_document->textDocument();
    // A multiple of the font size, as the theme's line heights are; a proportional
    // height would multiply the font's own line spacing instead.
    const int fontSize = QFontInfo(document->defaultFont()).pixelSize();
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // The height is in whole pixels: 16 times 1.7 is 27.2, set as 27.
    format.setLineHeight(qRound(fontSize * m_factor), QTextBlockFormat::FixedHeight);
    // Merging the format emits contentsChanged before it returns; without the flag the handler
    // would call apply() again without end.
    m_applying = true;
    cursor.mergeBlockFormat(format);
    m_applying = false;
}
