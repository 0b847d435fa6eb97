/*
 * Turns the argument list into one CommandLine value and holds the usage text. parse() registers
 * the client's own options beside those it merely tolerates, then tests the outcome in a fixed
 * order: parse errors, help, version, uninstall, and last a normal run with at most one link. The
 * first test that applies decides the action and returns. Problems come back as Action::Refuse
 * with a text, so printing and exiting are left to the caller.
 */
#include "shell/commandline.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace
{
// QGuiApplication and QApplication take these from the command line for
// themselves (-platform offscreen, -style Fusion, -session from a session
// manager, ...); they are accepted here and left to them.
const QStringList qtOptionsWithValue
    = {u"platform"_s,   u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,  u"qwindowgeometry"_s, u"geometry"_s, u"qwindowtitle"_s,
       u"title"_s,      u"qwindowicon"_s,        u"icon"_s,          u"session"_s, u"display"_s,         u"name"_s,     u"style"_s,
       u"stylesheet"_s, u"qmljsdebugger"_s};
// These take no value. A name in the wrong list would make the parser swallow the next argument as
// a value, or leave a value behind as a positional argument.
const QStringList qtFlags = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s, u"testability"_s};
// What Windows starts the client with for a click on one of its toasts after
// it exited (the activator's registered command, and COM's own flag); the
// click itself then arrives through the activator.
const QStringList windowsActivationFlags = {u"ToastActivated"_s, u"Embedding"_s};

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions stay empty because usage() spells out the help by hand; a new option needs
    // its line there too.
    const QCommandLineOption help({u"h"_s, u"help"_s}, QString());
    const QCommandLineOption version({u"v"_s, u"version"_s}, QString());
    const QCommandLineOption uninstall(u"uninstall"_s, QString());
    const QCommandLineOption background(u"background"_s, QString());
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(uninstall);
    parser.addOption(background);
    for (const QString &name : qtOptionsWithValue) {
        // The value name makes the parser expect a value: "-platform offscreen" is then one
        // option, not a flag followed by a stray link.
        parser.addOption(hidden(QCommandLineOption(name, QString(), u"value"_s)));
    }
    for (const QString &name : qtFlags + windowsActivationFlags) {
        parser.addOption(hidden(QCommandLineOption(name, QString())));
    }

    CommandLine result;
    // parse() only reports an error, where process() would print it and end the program itself.
    if (!parser.parse(arguments)) {
        result.action = Action::Refuse;
        result.problem = parser.errorText();
        return result;
    }
    // Tested before the positional arguments, so "--help" beside two links still shows the usage.
    if (parser.isSet(help)) {
        result.action = Action::ShowUsage;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::ShowVersion;
        return result;
    }
    if (parser.isSet(uninstall)) {
        if (!parser.positionalArguments().isEmpty()) {
            result.action = Action::Refuse;
            result.problem = u"--uninstall takes no link"_s;
            return result;
        }
        result.action = Action::PrepareUninstall;
        return result;
    }
    result.background = parser.isSet(background);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        result.action = Action::Refuse;
        result.problem = u"at most one link can be given"_s;
        return result;
    }
    if (positional.size() == 1) {
        const QUrl link(positional.constFirst(), QUrl::StrictMode);
        if (!link.isValid() || link.scheme() != u"mingjiujiu"_s) {
            result.action = Action::Refuse;
            result.problem = u"the argument is not a mingjiujiu:// link"_s;
            return result;
        }
        result.link = link;
    }
    return result;
}

QString CommandLine::usage()
{
    // Adjacent literals join at compile time, so TOVANA_DEFAULT_API_BASE_URL must expand to a
    // string literal.
    return u"Usage: tovana [options] [mingjiujiu://...]\n"
           "\n"
           "The 鸣啾啾 desktop client. A mingjiujiu:// link, such as an application's\n"
           "authorization request, goes to the client already running, or starts one.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "  --background   start in the tray without showing the window (how the\n"
           "                 client starts with the session)\n"
           "  --uninstall    end the running client and remove the stored sign-in\n"
           "                 (what the uninstaller runs before it removes the files)\n"
           "\n"
           "Environment:\n"
           "  TOVANA_API_BASE_URL  the service's origin (default " TOVANA_DEFAULT_API_BASE_URL ");\n"
           "                       https, or plain http to a loopback address only\n"_s;
}
