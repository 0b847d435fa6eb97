#include "platform/linux/xdgautostart.h"

#include "platform/storageerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// The program as one argument of an Exec line: quoted, with the characters the
// desktop entry rules reserve inside quotes escaped, and then the backslashes
// of the result doubled again, as every string value's are.
QString execArgument(const QString &program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    QString argument = u'"' + quoted + u'"';
    return argument.replace(u"\\"_s, u"\\\\"_s);
}
}

XdgAutostart::XdgAutostart(QString program)
    : m_program(std::move(program))
{
}

QString XdgAutostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/com.mingjiujiu.Tovana.desktop"_s;
}

QByteArray XdgAutostart::entryFor(const QString &program)
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name=鸣啾啾\n"
           "Comment=登录系统后在通知区域后台运行\n"
           "Exec=%1 --background\n"
           "Icon=com.mingjiujiu.Tovana\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n"_s.arg(execArgument(program))
               .toUtf8();
}

bool XdgAutostart::isEnabled() const
{
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A desktop or the person may have switched the entry off instead of removing it.
    const QList<QByteArray> lines = entry.readAll().split('\n');
    return std::ranges::none_of(lines, [](const QByteArray &line) {
        const QByteArray trimmed = line.trimmed();
        return trimmed == "Hidden=true" || trimmed == "X-GNOME-Autostart-enabled=false";
    });
}

void XdgAutostart::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            throw StorageError(u"cannot remove "_s + path);
        }
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        throw StorageError(u"cannot make "_s + QFileInfo(path).path());
    }
    // Written beside and renamed into place: a failure leaves the old entry, or none.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(entryFor(m_program)) < 0 || !entry.commit()) {
        throw StorageError(u"cannot write "_s + path + u": "_s + entry.errorString());
    }
}
