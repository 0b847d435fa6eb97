/*
 * Dispatches the first argument to one command function, which builds its own QCommandLineParser,
 * runs the shared parse helper and returns the process exit code. Results and help go to stdout,
 * errors to stderr, through two shared buffered streams. add-app and seed-demo open the database,
 * do their work and return, pkce works without one, and serve starts a Service and stays in the Qt
 * event loop until a termination request has been carried out. Exceptions from the database and
 * the stores end here as a message and an exit code.
 */
#include "app/cli.h"

#include "accounts/passwordhasher.h"
#include "app/demoseed.h"
#include "app/service.h"
#include "authorization/applicationstore.h"
#include "authorization/authorizationcodes.h"
#include "authorization/redirecturi.h"
#include "common/clock.h"
#include "common/database.h"
#include "common/securerandom.h"
#include "common/signalwatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <exception>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{

const QString programName = u"tovana-service"_s;

// Built on first use and shared between callers, so text keeps its order. The stream buffers:
// callers flush when the text must be seen at once, and what is left goes out when the static is
// destroyed at normal exit.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString overview()
{
    return u"Usage: tovana-service <command> [options]\n"
           "\n"
           "Commands:\n"
           "  serve      --data DIR [--listen HOST:PORT] [--max-connections N] [--hash-workers N]\n"
           "             [--header-timeout S] [--body-timeout S] [--idle-timeout S]\n"
           "             [--replay-events N] [--replay-hours H]   run the service\n"
           "  add-app    --data DIR --name NAME [--description TEXT] --redirect-uri URI [--redirect-uri URI ...]\n"
           "             register an application; prints its client id and sender key as JSON\n"
           "  seed-demo  --data DIR [--email E] [--username U] [--password P] [--redirect-uri URI ...]\n"
           "             create the demo account, a demo application and sample messages; prints them as JSON\n"
           "  pkce       print a fresh PKCE code verifier and its S256 challenge as JSON\n"
           "\n"
           "Run 'tovana-service <command> --help' for the options of one command,\n"
           "'tovana-service --version' for the version.\n"_s;
}

int usageError(const QString &message, const QString &help)
{
    err() << programName << u": "_s << message << u"\n\n"_s << help;
    err().flush();
    return Cli::Usage;
}

// Qt's help starts with the path of the executable; name the command
// instead, which is what the person has to type.
QString helpOf(const QCommandLineParser &parser, const QStringList &arguments)
{
    // Replaces the text up to the first newline and keeps the newline itself. With arguments
    // {"serve", "--data", "d"} the first line becomes "Usage: tovana-service serve [options]"; the
    // option list below it stays as Qt wrote it.
    QString help = parser.helpText();
    const qsizetype lineEnd = help.indexOf(u'\n');
    const QString command = arguments.value(0);
    help.replace(0, lineEnd, u"Usage: %1 %2 [options]"_s.arg(programName, command));
    return help;
}

void printJson(const QJsonObject &object)
{
    out() << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    out().flush();
}

// Parses the options of one command. Returns an exit code when the command
// should stop here (help shown or a usage error), nothing to go on.
std::optional<int> parse(QCommandLineParser &parser, const QStringList &arguments, const QStringList &required)
{
    // Makes -data mean the same as --data; by default Qt would read it as the short options d, a,
    // t and a.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help."_s);
    parser.addOption(help);
    // parse() is used rather than process(), which would print the error and exit by itself. An
    // unknown option fails at this point even when --help is also given.
    if (!parser.parse(arguments))
        return usageError(parser.errorText(), helpOf(parser, arguments));
    // Looked at before the required options, so `serve --help` works without --data.
    if (parser.isSet(help)) {
        out() << helpOf(parser, arguments);
        out().flush();
        return Cli::Success;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(u"unexpected argument '%1'"_s.arg(parser.positionalArguments().constFirst()), helpOf(parser, arguments));
    // An option left out and one given an empty value both yield an empty string, so `--data ""`
    // is refused too. This relies on the required options having no default value.
    for (const QString &name : required) {
        if (parser.value(name).isEmpty())
            return usageError(u"--%1 is required"_s.arg(name), helpOf(parser, arguments));
    }
    // Callers test whether the optional holds a value, not the value itself, since Success is 0
    // and must still stop the command.
    return std::nullopt;
}

const QCommandLineOption dataOption(u"data"_s, u"Data directory (created when missing)."_s, u"DIR"_s);

// Splits at the last colon, so the colons of an IPv6 address stay in the host: "[::1]:8787" gives
// "[::1]" and 8787, and the brackets are then dropped. Returns nothing for text without a colon,
// an empty host, a host that is not a numeric address or a port outside 0 to 65535.
std::optional<std::pair<QHostAddress, quint16>> parseListen(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // QHostAddress parses numeric addresses and looks up no names, so this one name is mapped by
    // hand; another host name ends as a null address and is refused below.
    if (host == u"localhost"_s)
        host = u"127.0.0.1"_s;
    const QHostAddress address(host);
    bool ok = false;
    // Read as a wider type first: 65536 would wrap to 0 in a quint16, but here it fails the range
    // test before the cast.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (address.isNull() || !ok || port > 65535)
        return std::nullopt;
    return std::pair{address, quint16(port)};
}

// Connections are capped below the descriptor limit; let that limit be as
// high as the system allows for this process.
void raiseDescriptorLimit()
{
    // Lifts the soft limit to the hard one, which a process may do without extra rights. When
    // either call fails, the old limit stays and the service starts anyway.
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A positive whole number from an option, or nothing.
std::optional<int> positiveOption(const QCommandLineParser &parser, const QCommandLineOption &option, int maximum)
{
    // An option that was not given returns its default here, so defaults pass the same range test.
    // With a maximum of 64, "8" gives 8, while "0", "65", "2.5" and "many" give nothing.
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < 1 || value > maximum)
        return std::nullopt;
    return value;
}

int serve(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Run the service."_s);
    parser.addOption(dataOption);
    const QCommandLineOption listenOption(u"listen"_s, u"Address and port to listen on; port 0 picks a free one. Default 127.0.0.1:8787."_s, u"HOST:PORT"_s,
                                          u"127.0.0.1:8787"_s);
    parser.addOption(listenOption);
    // The timeouts, counts and replay window of this fresh config become the option defaults, so
    // --help shows them and a changed default needs no edit here.
    ServiceConfig config;
    const ConnectionLimits defaults = config.connections;
    // Cuts off to whole seconds: 1500 ms becomes "1". A default under 1000 ms would become "0",
    // which positiveOption refuses even when the user did not set the option.
    auto seconds = [](std::chrono::milliseconds value) { return QString::number(value.count() / 1000); };
    const QCommandLineOption headerTimeoutOption(u"header-timeout"_s, u"Seconds a request may take to send its line and headers."_s, u"S"_s,
                                                 seconds(defaults.headerTimeout));
    const QCommandLineOption bodyTimeoutOption(u"body-timeout"_s, u"Seconds a request may take to send its body."_s, u"S"_s, seconds(defaults.bodyTimeout));
    const QCommandLineOption idleTimeoutOption(u"idle-timeout"_s, u"Seconds a kept-alive connection may sit idle."_s, u"S"_s, seconds(defaults.idleTimeout));
    const QCommandLineOption maxConnectionsOption(u"max-connections"_s, u"Open connections at most; more are refused with 503."_s, u"N"_s,
                                                  QString::number(defaults.maxConnections));
    const QCommandLineOption hashWorkersOption(u"hash-workers"_s, u"Threads for password hashing."_s, u"N"_s, QString::number(config.hashWorkers));
    const QCommandLineOption replayEventsOption(u"replay-events"_s, u"Events per account kept for streams that reconnect."_s, u"N"_s,
                                                QString::number(config.replayWindow.events));
    const QCommandLineOption replayHoursOption(u"replay-hours"_s, u"Hours an event is kept for streams that reconnect."_s, u"H"_s,
                                               QString::number(config.replayWindow.age.count()));
    parser.addOptions(
        {headerTimeoutOption, bodyTimeoutOption, idleTimeoutOption, maxConnectionsOption, hashWorkersOption, replayEventsOption, replayHoursOption});
    if (const std::optional<int> stop = parse(parser, arguments, {u"data"_s}))
        return *stop;
    const auto listen = parseListen(parser.value(listenOption));
    if (!listen)
        return usageError(u"--listen wants HOST:PORT, e.g. 127.0.0.1:8787"_s, helpOf(parser, arguments));
    const std::optional<int> headerTimeout = positiveOption(parser, headerTimeoutOption, 3600);
    const std::optional<int> bodyTimeout = positiveOption(parser, bodyTimeoutOption, 3600);
    const std::optional<int> idleTimeout = positiveOption(parser, idleTimeoutOption, 3600);
    if (!headerTimeout || !bodyTimeout || !idleTimeout)
        return usageError(u"timeouts are whole seconds from 1 to 3600"_s, helpOf(parser, arguments));
    const std::optional<int> maxConnections = positiveOption(parser, maxConnectionsOption, 1000000);
    const std::optional<int> hashWorkers = positiveOption(parser, hashWorkersOption, 64);
    if (!maxConnections || !hashWorkers)
        return usageError(u"--max-connections and --hash-workers want a positive number"_s, helpOf(parser, arguments));
    const std::optional<int> replayEvents = positiveOption(parser, replayEventsOption, 1000000);
    // 24 * 365 is the 8760 named in the message below; the two have to change together.
    const std::optional<int> replayHours = positiveOption(parser, replayHoursOption, 24 * 365);
    if (!replayEvents || !replayHours)
        return usageError(u"--replay-events wants 1 to 1000000, --replay-hours 1 to 8760"_s, helpOf(parser, arguments));
    config.connections.headerTimeout = std::chrono::seconds(*headerTimeout);
    config.connections.bodyTimeout = std::chrono::seconds(*bodyTimeout);
    config.connections.idleTimeout = std::chrono::seconds(*idleTimeout);
    config.connections.maxConnections = *maxConnections;
    config.hashWorkers = *hashWorkers;
    config.replayWindow = {*replayEvents, std::chrono::hours(*replayHours)};
    // Raised before the Service is built, so its HTTP server starts out under the higher limit.
    raiseDescriptorLimit();

    try {
        config.databasePath = Database::fileInDataDirectory(parser.value(dataOption));
    } catch (const std::exception &error) {
        err() << programName << u": "_s << QString::fromStdString(error.what()) << u'\n';
        return Cli::Failure;
    }

    std::unique_ptr<Service> service;
    try {
        service = std::make_unique<Service>(config);
    } catch (const std::exception &error) {
        err() << programName << u": "_s << QString::fromStdString(error.what()) << u'\n';
        return Cli::Failure;
    }
    QString listenError;
    // As an argument, port 0 asks for a free port; as a result, 0 means failure. On success the
    // port really in use comes back, and that one is printed below.
    const quint16 port = service->listen(listen->first, listen->second, &listenError);
    if (port == 0) {
        err() << programName << u": cannot listen on "_s << parser.value(listenOption) << u": "_s << listenError << u'\n';
        return Cli::Failure;
    }
    if (!listen->first.isLoopback()) {
        err() << programName << u": warning: listening beyond this machine without TLS; put a TLS-terminating proxy in front\n"_s;
        err().flush();
    }

    QString host = listen->first.toString();
    if (listen->first.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    // The first line of output is the address; scripts and tests read the
    // port from it when they asked for port 0.
    out() << u"listening on http://"_s << host << u':' << port << u'\n';
    // Flushed now because exec below blocks until shutdown, and a program reading from a pipe
    // would wait for the address all that time.
    out().flush();

    // A termination request calls Service::shutDown, which lets connections end and then emits
    // `stopped`, and that signal ends the event loop.
    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, service.get(), &Service::shutDown);
    // Queued because `stopped` is emitted from inside a timer or HTTP server handler; quit then
    // runs from the event loop, after that handler has returned.
    QObject::connect(service.get(), &Service::stopped, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const int result = QCoreApplication::exec();
    // Destroyed here, while the QCoreApplication and the watcher still exist, instead of at the
    // end of the scope.
    service.reset();
    return result == 0 ? Cli::Success : Cli::Failure;
}

int addApp(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Register an application and print its client id and sender key."_s);
    parser.addOption(dataOption);
    const QCommandLineOption nameOption(u"name"_s, u"Name shown to people on the consent screen."_s, u"NAME"_s);
    const QCommandLineOption descriptionOption(u"description"_s, u"One-line description."_s, u"TEXT"_s);
    const QCommandLineOption redirectOption(u"redirect-uri"_s, u"Exact URI a person may be sent back to; repeat for several."_s, u"URI"_s);
    parser.addOptions({nameOption, descriptionOption, redirectOption});
    if (const std::optional<int> stop = parse(parser, arguments, {u"data"_s, u"name"_s, u"redirect-uri"_s}))
        return *stop;

    try {
        Database database(Database::fileInDataDirectory(parser.value(dataOption)));
        ApplicationStore applications(database);
        const CreatedApplication created
            = applications.create(parser.value(nameOption), parser.value(descriptionOption), parser.values(redirectOption), QDateTime::currentDateTimeUtc());
        // The sender key has to be shown now: the store keeps just its hash, so it cannot be read
        // back later.
        printJson({
            {u"client_id"_s, created.application.clientId},
            {u"name"_s, created.application.name},
            {u"description"_s, created.application.description},
            {u"redirect_uris"_s, QJsonArray::fromStringList(created.application.redirectUris)},
            {u"sender_key"_s, created.senderKey},
        });
    } catch (const std::invalid_argument &error) {
        // create throws invalid_argument for a name, description or URI it refuses, which counts
        // as a wrong command line and exits with 2. This handler has to stand before the one for
        // std::exception, its base class, or it would not be reached.
        return usageError(QString::fromStdString(error.what()), helpOf(parser, arguments));
    } catch (const std::exception &error) {
        err() << programName << u": "_s << QString::fromStdString(error.what()) << u'\n';
        return Cli::Failure;
    }
    return Cli::Success;
}

int seedDemoCommand(const QStringList &arguments)
{
    const DemoSeedOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Create the demo account, a demo application and sample messages, and print them as JSON."_s);
    parser.addOption(dataOption);
    const QCommandLineOption emailOption(u"email"_s, u"Demo account e-mail."_s, u"EMAIL"_s, defaults.email);
    const QCommandLineOption usernameOption(u"username"_s, u"Demo account user name."_s, u"NAME"_s, defaults.username);
    const QCommandLineOption passwordOption(u"password"_s, u"Demo account password."_s, u"PASSWORD"_s, defaults.password);
    const QCommandLineOption redirectOption(u"redirect-uri"_s, u"Redirect URI of the demo application; repeatable."_s, u"URI"_s);
    parser.addOptions({emailOption, usernameOption, passwordOption, redirectOption});
    if (const std::optional<int> stop = parse(parser, arguments, {u"data"_s}))
        return *stop;

    DemoSeedOptions options;
    options.email = parser.value(emailOption);
    options.username = parser.value(usernameOption);
    options.password = parser.value(passwordOption);
    // The option has no default of its own, so values() is empty when it is absent; the test then
    // keeps the URI from DemoSeedOptions. URIs given on the command line replace that default and
    // are not added to it.
    if (parser.isSet(redirectOption))
        options.redirectUris = parser.values(redirectOption);
    if (options.password.size() < 8)
        return usageError(u"--password needs at least 8 characters"_s, helpOf(parser, arguments));
    // Checked before anything is written: the account is created first, and
    // a seed that stopped at the application would leave a directory that
    // refuses every later seed.
    for (const QString &uri : std::as_const(options.redirectUris)) {
        if (!RedirectUri::normalise(uri))
            return usageError(u"not an absolute URI without fragment: %1"_s.arg(uri), helpOf(parser, arguments));
    }

    try {
        Database database(Database::fileInDataDirectory(parser.value(dataOption)));
        const PasswordHasher hasher;
        printJson(seedDemo(database, hasher, options, QDateTime::currentDateTimeUtc()));
    } catch (const std::invalid_argument &error) {
        // An account that exists already ends here. The command line was fine and the data
        // directory is the obstacle, so the exit code is 1, not 2 as in addApp.
        err() << programName << u": "_s << QString::fromStdString(error.what()) << u'\n';
        return Cli::Failure;
    } catch (const std::exception &error) {
        err() << programName << u": "_s << QString::fromStdString(error.what()) << u'\n';
        return Cli::Failure;
    }
    return Cli::Success;
}

// For trying the authorization flow by hand: an application keeps the
// verifier and puts the challenge into the authorization link.
int pkce(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Print a fresh PKCE code verifier and its S256 challenge as JSON."_s);
    if (const std::optional<int> stop = parse(parser, arguments, {}))
        return *stop;
    // The challenge is derived from this verifier, so the two belong together. Nothing is stored,
    // and another run gives a new pair.
    const QString verifier = SecureRandom::token(32);
    printJson({
        {u"code_verifier"_s, verifier},
        {u"code_challenge"_s, AuthorizationCodes::challengeFor(verifier)},
        {u"code_challenge_method"_s, u"S256"_s},
    });
    return Cli::Success;
}

} // namespace

namespace Cli
{

int run(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return usageError(u"no command given"_s, overview());
    // The command must come first and match exactly: in `tovana-service --data d serve` the
    // unknown command is "--data".
    const QString command = arguments.at(1);
    // The command's parser sees the command where a program name would be.
    const QStringList rest = arguments.mid(1);
    // From {"tovana-service", "serve", "--data", "d"} rest keeps {"serve", "--data", "d"}. Qt
    // skips the first entry when it parses, and helpOf reads the command name from it.
    if (command == u"serve"_s)
        return serve(rest);
    if (command == u"add-app"_s)
        return addApp(rest);
    if (command == u"seed-demo"_s)
        return seedDemoCommand(rest);
    if (command == u"pkce"_s)
        return pkce(rest);
    if (command == u"help"_s || command == u"--help"_s || command == u"-h"_s) {
        out() << overview();
        out().flush();
        return Success;
    }
    if (command == u"--version"_s) {
        out() << programName << u' ' << QCoreApplication::applicationVersion() << u'\n';
        out().flush();
        return Success;
    }
    return usageError(u"unknown command '%1'"_s.arg(command), overview());
}

} // namespace Cli
