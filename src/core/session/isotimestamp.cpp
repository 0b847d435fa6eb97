/*
 * Turns moments into UTC text and back. The reader takes more forms than the writer produces, and
 * returns nothing when the shape or the calendar values are wrong.
 */
#include "session/isotimestamp.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

QString formatIsoTimestamp(const QDateTime &moment)
{
    // QDateTime stops at milliseconds, so the microsecond digits, written only
    // when they are not zero, never appear.
    return moment.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

std::optional<QDateTime> parseIsoTimestamp(const QString &text)
{
    static const QRegularExpression pattern(uR"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"_s);
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QString fraction = match.captured(7);
    // Padded, then cut to three digits: "5" becomes 500, and "123456" becomes 123, not rounded.
    const int milliseconds = fraction.isEmpty() ? 0 : (fraction + u"00"_s).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    // The pattern checks only digit counts, so 2026-02-30 or 25:00 gets this far and is turned
    // down here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QString zone = match.captured(8);
    if (zone.isEmpty()) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    if (zone == u"Z"_s) {
        return QDateTime(date, time, Qt::UTC);
    }
    // Without its colon "+05:30" is "+0530": 5 hours and 30 minutes, 19800 seconds. "+08" has
    // three characters, so its minutes stay 0.
    const QString digits = QString(zone).remove(u':');
    const int sign = zone.startsWith(u'-') ? -1 : 1;
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
}
