#pragma once

#include "message_center/inbox.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the search bar shows beside the inbox: the texts typed into the search
// and source inputs (edited freely, applied only by a filter operation), the
// amber dot of the narrow bar's "更多筛选" button, and the sentence that
// counts the results. The screen owns it beside its inbox.
class FilterDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the message center's state")

    Q_PROPERTY(QString queryText READ queryText WRITE setQueryText NOTIFY queryTextChanged)
    Q_PROPERTY(QString sourceText READ sourceText WRITE setSourceText NOTIFY sourceTextChanged)
    // Source text typed or a level applied.
    Q_PROPERTY(bool moreFiltersMarked READ moreFiltersMarked NOTIFY moreFiltersMarkedChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY countLineChanged)

public:
    explicit FilterDraft(const Inbox *inbox, QObject *parent = nullptr);

    [[nodiscard]] QString queryText() const { return m_queryText; }
    void setQueryText(const QString &text);
    [[nodiscard]] QString sourceText() const { return m_sourceText; }
    void setSourceText(const QString &text);
    [[nodiscard]] bool moreFiltersMarked() const;
    [[nodiscard]] QString countLine() const;

    // The inbox's applied filters with the two texts, trimmed, in place of the applied texts.
    [[nodiscard]] MessageFilters appliedWithTexts() const;
    void clear();

Q_SIGNALS:
    void queryTextChanged();
    void sourceTextChanged();
    void moreFiltersMarkedChanged();
    void countLineChanged();

private:
    void updateMark();

    QPointer<const Inbox> m_inbox;
    QString m_queryText;
    QString m_sourceText;
    bool m_marked = false;
};
