/*
 * Installs a Qt message handler that keeps QML's warnings in one list for the whole process, until
 * clear() empties it.
 */
#include "qmlwarnings.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace
{
QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QLatin1StringView category(context.category ? context.category : "");
    // The category or the text is enough: a warning logged under another category still counts
    // when it names a qrc file.
    const bool fromQml = category.startsWith("qml"_L1) || category.startsWith("js"_L1) || category.startsWith("qt.qml"_L1) || message.contains(u"qrc:/"_s)
        || message.contains(u"QML"_s);
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        warnings.append(message);
    }
}
}

void QmlWarnings::capture()
{
    qInstallMessageHandler(collect);
}

const QStringList &QmlWarnings::collected()
{
    return warnings;
}

void QmlWarnings::clear()
{
    warnings.clear();
}
