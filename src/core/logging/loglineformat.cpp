#include "logging/loglineformat.h"

using namespace Qt::StringLiterals;

namespace
{

QByteArrayView levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    Q_UNREACHABLE();
}

}

QByteArray formatLogLine(const QDateTime &time, QtMsgType type, QStringView category, QStringView message)
{
    // The offset is written out so that lines from before and after a change
    // of daylight saving time, or from a laptop that travelled, still order.
    const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
    QString flat = message.toString();
    flat.replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s);

    QByteArray line = withOffset.toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += levelName(type);
    line += ' ';
    line += category.toUtf8();
    line += ": ";
    line += flat.toUtf8();
    line += '\n';
    return line;
}
