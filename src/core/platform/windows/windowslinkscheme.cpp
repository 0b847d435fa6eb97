/*
 * Reads and writes the per-user registry entry that decides which program opens mingjiujiu links.
 * ensureRegistered() compares the command stored now with the one openCommand() builds for this
 * executable, and writes only when WindowsRegisteredCommand::mayStay() does not let the stored one
 * stand. Reading and writing share the same key and value path, so a later start finds what an
 * earlier one wrote.
 */
#include "platform/windows/windowslinkscheme.h"

#include "logging/logcategories.h"
#include "platform/windows/windowsregisteredcommand.h"

#include <QDir>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace
{
// "Default" is the unnamed value of a registry key.
const QString schemeKey = u"HKEY_CURRENT_USER\\Software\\Classes\\mingjiujiu"_s;
// QSettings takes the slashes as subkey levels and the last part as the value's name.
const QString commandValue = u"shell/open/command/Default"_s;
}

QString WindowsLinkScheme::openCommand(const QString &executable)
{
    // Both arguments go in during one pass, so a path that itself contains %2 stays intact.
    // C:/App/a.exe gives "C:\App\a.exe" "%1", where Windows puts the link in place of %1.
    return u"\"%1\" \"%2\""_s.arg(QDir::toNativeSeparators(executable), u"%1"_s);
}

QString WindowsLinkScheme::registeredCommand()
{
    const QSettings scheme(schemeKey, QSettings::NativeFormat);
    return scheme.value(commandValue).toString();
}

bool WindowsLinkScheme::ensureRegistered(const QString &executable)
{
    const QString registered = registeredCommand();
    if (WindowsRegisteredCommand::mayStay(registered, openCommand(executable))) {
        // True may thus also mean that another program keeps the links.
        if (registered != openCommand(executable)) {
            qCInfo(lcLinks) << "mingjiujiu links stay with" << WindowsRegisteredCommand::programOf(registered);
        }
        return true;
    }
    QSettings scheme(schemeKey, QSettings::NativeFormat);
    scheme.setValue(u"Default"_s, u"URL:鸣啾啾"_s);
    // The shell looks for this value's presence, not its content, to treat the key as a URL
    // scheme.
    scheme.setValue(u"URL Protocol"_s, QString());
    scheme.setValue(u"DefaultIcon/Default"_s, u"\"%1\",0"_s.arg(QDir::toNativeSeparators(executable)));
    scheme.setValue(commandValue, openCommand(executable));
    scheme.sync();
    if (scheme.status() != QSettings::NoError) {
        qCWarning(lcLinks) << "mingjiujiu links cannot be registered for this client:" << scheme.status();
        return false;
    }
    qCInfo(lcLinks) << "mingjiujiu links now open" << QDir::toNativeSeparators(executable);
    return true;
}
