#include "platform/linux/secretservicecredentialstore.h"

#include "logging/logcategories.h"
#include "platform/storageerror.h"

#include <QCoroDBusPendingReply>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
const QString secretsName = u"org.freedesktop.secrets"_s;
const QString secretsPath = u"/org/freedesktop/secrets"_s;

QDBusMessage serviceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(secretsName, secretsPath, u"org.freedesktop.Secret.Service"_s, method);
}

// The keychain library's own lookup of a text item: without the schema name,
// which it does not match on either.
QDBusArgument itemAttributes(const QString &key, const QString &service)
{
    const std::pair<QString, QString> attributes[] = {{u"user"_s, key}, {u"server"_s, service}, {u"type"_s, u"plaintext"_s}};
    QDBusArgument argument;
    argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    for (const auto &[name, value] : attributes) {
        argument.beginMapEntry();
        argument << name << value;
        argument.endMapEntry();
    }
    argument.endMap();
    return argument;
}

// GetSecrets answers a{o(oayays)}: for each item its session, the
// algorithm's parameters, the value and its content type. By item path.
QMap<QString, QByteArray> secretValues(const QDBusArgument &answer)
{
    QMap<QString, QByteArray> values;
    answer.beginMap();
    while (!answer.atEnd()) {
        QDBusObjectPath item;
        QDBusObjectPath session;
        QByteArray parameters;
        QByteArray value;
        QString contentType;
        answer.beginMapEntry();
        answer >> item;
        answer.beginStructure();
        answer >> session >> parameters >> value >> contentType;
        answer.endStructure();
        answer.endMapEntry();
        values.insert(item.path(), value);
    }
    answer.endMap();
    return values;
}

// The service took the call and let it wait out its time.
bool unanswered(const QDBusError &error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

void closeSession(QDBusConnection bus, const QDBusObjectPath &session)
{
    bus.asyncCall(QDBusMessage::createMethodCall(secretsName, session.path(), u"org.freedesktop.Secret.Session"_s, u"Close"_s));
}
}

SecretServiceCredentialStore::SecretServiceCredentialStore(std::unique_ptr<KeychainCredentialStore> library, QDBusConnection bus,
                                                           std::chrono::milliseconds answerLimit)
    : m_library(std::move(library))
    , m_bus(std::move(bus))
    , m_answerLimit(answerLimit)
{
}

bool SecretServiceCredentialStore::libraryUsesSecretService()
{
    // The library's own reading of the desktop, in its order.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    if (desktop == "GNOME" || desktop == "Unity" || desktop == "XFCE") {
        return true;
    }
    if (desktop == "KDE") {
        return false;
    }
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "gnome" || session.contains("xfce") || session == "xubuntu") {
        return true;
    }
    if (session == "kde" || session == "kde4") {
        return false;
    }
    return !qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID") || qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
}

QCoro::Task<std::optional<QString>> SecretServiceCredentialStore::read(QString key)
{
    return m_library->read(std::move(key));
}

QCoro::Task<> SecretServiceCredentialStore::write(QString key, QString value)
{
    return m_library->write(std::move(key), std::move(value));
}

QCoro::Task<> SecretServiceCredentialStore::remove(QString key)
{
    return m_library->remove(std::move(key));
}

QCoro::Task<QMap<QString, QString>> SecretServiceCredentialStore::readMany(QStringList keys)
{
    const std::shared_ptr<KeychainCredentialStore> library = m_library;
    DirectRead direct = co_await readDirectly(m_bus, int(m_answerLimit.count()), library->service(), keys);
    if (direct.silent) {
        throw StorageError(u"Keyring: the Secret Service did not answer"_s);
    }
    if (!direct.unread.isEmpty()) {
        direct.values.insert(co_await library->readMany(direct.unread));
    }
    co_return direct.values;
}

QCoro::Task<SecretServiceCredentialStore::DirectRead> SecretServiceCredentialStore::readDirectly(QDBusConnection bus, int answerLimitMs, QString service,
                                                                                                 QStringList keys)
{
    // Round one: a session for the transfer and every key's search, all sent before any answer.
    QDBusMessage openSession = serviceCall(u"OpenSession"_s);
    // "plain": the secrets cross the user's own session bus, which anyone able
    // to read it could ask the keyring itself.
    openSession << u"plain"_s << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusPendingReply<QDBusVariant, QDBusObjectPath> session = bus.asyncCall(openSession, answerLimitMs);
    std::vector<QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>>> searches;
    searches.reserve(keys.size());
    for (const QString &key : std::as_const(keys)) {
        QDBusMessage search = serviceCall(u"SearchItems"_s);
        search << QVariant::fromValue(itemAttributes(key, service));
        searches.emplace_back(bus.asyncCall(search, answerLimitMs));
    }

    DirectRead result;
    QList<QDBusObjectPath> items;
    QStringList itemKeys;
    bool searchFailed = false; // said once: every search fails alike
    co_await session;
    for (qsizetype at = 0; at < keys.size(); ++at) {
        auto &search = searches[at];
        co_await search;
        if (search.isError()) {
            result.silent = result.silent || unanswered(search.error());
            if (!searchFailed) {
                searchFailed = true;
                qCInfo(lcSession) << "the Secret Service did not search:" << search.error().name() << search.error().message();
            }
            result.unread.append(keys.at(at));
            continue;
        }
        // An unlocked item is read here, as the library would take the first;
        // a locked one is left to the library, which asks to unlock it.
        if (const QList<QDBusObjectPath> unlocked = search.argumentAt<0>(); !unlocked.isEmpty()) {
            items.append(unlocked.first());
            itemKeys.append(keys.at(at));
        } else if (!search.argumentAt<1>().isEmpty()) {
            result.unread.append(keys.at(at));
        }
    }
    if (items.isEmpty()) {
        if (!session.isError()) {
            closeSession(bus, session.argumentAt<1>());
        }
        co_return result;
    }
    if (session.isError()) {
        qCInfo(lcSession) << "the Secret Service opened no session:" << session.error().name() << session.error().message();
        result.silent = result.silent || unanswered(session.error());
        result.unread.append(itemKeys);
        co_return result;
    }

    // Round two: every value at once.
    const QDBusObjectPath sessionPath = session.argumentAt<1>();
    QDBusMessage getSecrets = serviceCall(u"GetSecrets"_s);
    getSecrets << QVariant::fromValue(items) << QVariant::fromValue(sessionPath);
    // Untyped: the answer is taken apart by hand below.
    const QDBusPendingReply<> secrets = bus.asyncCall(getSecrets, answerLimitMs);
    co_await secrets;
    closeSession(bus, sessionPath);
    if (secrets.isError()) {
        qCInfo(lcSession) << "the Secret Service gave no secrets:" << secrets.error().name() << secrets.error().message();
        result.silent = result.silent || unanswered(secrets.error());
        result.unread.append(itemKeys);
        co_return result;
    }
    const QMap<QString, QByteArray> values = secretValues(secrets.reply().arguments().value(0).value<QDBusArgument>());
    for (qsizetype at = 0; at < items.size(); ++at) {
        // An item locked since the search is left out of the answer.
        if (const auto value = values.find(items.at(at).path()); value != values.end()) {
            result.values.insert(itemKeys.at(at), QString::fromUtf8(*value));
        } else {
            result.unread.append(itemKeys.at(at));
        }
    }
    qCDebug(lcSession) << "read" << result.values.size() << "of" << keys.size() << "keys from the Secret Service," << result.unread.size()
                       << "left to the keychain library";
    co_return result;
}
