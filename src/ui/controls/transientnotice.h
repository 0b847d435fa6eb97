#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class QJSEngine;
class QQmlEngine;

// The one transient notice of a window: a short text at the bottom that
// closes by itself. A new notice replaces the one shown and gets the full
// time again. Every screen reaches it as the QML singleton TransientNotice.
class TransientNotice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool error READ isError NOTIFY changed)
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    // Room kept free above the window's bottom edge for a bar that lives
    // there (the narrow bottom navigation), so notices float above it.
    Q_PROPERTY(qreal bottomClearance MEMBER m_bottomClearance NOTIFY bottomClearanceChanged)
    // A panel along the window's left edge beside the content (the side bar,
    // the brand story): notices centre on the content next to it. Whoever set
    // it clears it again, only if it is still its own (a screen that follows
    // may have set its own meanwhile); a panel that is deleted clears itself.
    Q_PROPERTY(QQuickItem *leftPanel READ leftPanel WRITE setLeftPanel NOTIFY leftPanelChanged)

public:
    static constexpr std::chrono::milliseconds displayTime{4000};

    explicit TransientNotice(QObject *parent = nullptr);
    static TransientNotice *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool isError() const { return m_error; }
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] QQuickItem *leftPanel() const { return m_leftPanel; }
    void setLeftPanel(QQuickItem *panel);

    // `error` puts an error icon before the text.
    Q_INVOKABLE void show(const QString &text, bool error = false);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    void bottomClearanceChanged();
    void leftPanelChanged();

private:
    QTimer m_timer;
    QString m_text;
    bool m_error = false;
    bool m_shown = false;
    qreal m_bottomClearance = 0;
    QPointer<QQuickItem> m_leftPanel;
};
