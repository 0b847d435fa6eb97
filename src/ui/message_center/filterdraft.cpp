/*
 * Holds the typed search and source texts apart from the filters the inbox has applied, and
 * derives the mark and the count sentence from the inbox's current state on each read. The inbox's
 * signals and the source setter drive the change signals, while appliedWithTexts merges typed and
 * applied values only when asked.
 */
#include "message_center/filterdraft.h"

using namespace Qt::StringLiterals;

FilterDraft::FilterDraft(const Inbox *inbox, QObject *parent)
    : QObject(parent)
    , m_inbox(inbox)
{
    connect(inbox, &Inbox::filtersChanged, this, &FilterDraft::updateMark);
    connect(inbox, &Inbox::countersChanged, this, &FilterDraft::countLineChanged);
}

void FilterDraft::setQueryText(const QString &text)
{
    if (m_queryText == text) {
        return;
    }
    m_queryText = text;
    Q_EMIT queryTextChanged();
}

void FilterDraft::setSourceText(const QString &text)
{
    if (m_sourceText == text) {
        return;
    }
    m_sourceText = text;
    Q_EMIT sourceTextChanged();
    updateMark();
}

bool FilterDraft::moreFiltersMarked() const
{
    return !m_sourceText.trimmed().isEmpty() || (m_inbox && !m_inbox->levelFilter().isEmpty());
}

// m_marked remembers the last announced value, so a second letter typed into a marked source field
// emits nothing more.
void FilterDraft::updateMark()
{
    if (const bool marked = moreFiltersMarked(); marked != m_marked) {
        m_marked = marked;
        Q_EMIT moreFiltersMarkedChanged();
    }
}

QString FilterDraft::countLine() const
{
    if (!m_inbox) {
        return {};
    }
    const int loaded = m_inbox->list().count();
    // With 20 of 57 loaded both numbers show; once all 57 are in, only the total does.
    if (loaded < m_inbox->total()) {
        return u"已加载 %1 条，共 %2 条结果"_s.arg(loaded).arg(m_inbox->total());
    }
    return u"共 %1 条结果"_s.arg(m_inbox->total());
}

MessageFilters FilterDraft::appliedWithTexts() const
{
    MessageFilters filters = m_inbox ? m_inbox->filters() : MessageFilters();
    filters.query = m_queryText.trimmed();
    filters.source = m_sourceText.trimmed();
    return filters;
}

// Goes through the setters so that the signals and the mark follow; the inbox's applied filters
// stay as they are.
void FilterDraft::clear()
{
    setQueryText(QString());
    setSourceText(QString());
}
