#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// Spaces the lines of a TextEdit's text at a multiple of its font size, which
// TextEdit cannot do by itself (Text can, but its text cannot be selected).
// Every paragraph gets the height again whenever the text is replaced.
class TextLineHeight : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // Line height as a multiple of the font size: 1.7 makes 27 of a 16 pixel font.
    Q_PROPERTY(qreal factor READ factor WRITE setFactor NOTIFY factorChanged)

public:
    explicit TextLineHeight(QObject *parent = nullptr);

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

Q_SIGNALS:
    void documentChanged();
    void factorChanged();

private:
    void apply();

    QPointer<QQuickTextDocument> m_document;
    QMetaObject::Connection m_contentsChanged;
    qreal m_factor = 1;
    // Set while the formats are written, which is itself a change of the contents.
    bool m_applying = false;
};
