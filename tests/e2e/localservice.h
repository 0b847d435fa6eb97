#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The real tovana-service on a free loopback port, filled with the demo data,
// for as long as the object lives.
class LocalService
{
public:
    LocalService() = default;
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    ~LocalService()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Seeds and starts the service; false (with a warning) when it does not come up.
    [[nodiscard]] bool start()
    {
        using namespace Qt::StringLiterals;
        m_demo = runTool({u"seed-demo"_s, u"--data"_s, m_data.path()});
        if (m_demo.isEmpty()) {
            return false;
        }
        m_process.start(QStringLiteral(TOVANA_SERVICE_EXECUTABLE), {u"serve"_s, u"--listen"_s, u"127.0.0.1:0"_s, u"--data"_s, m_data.path()});
        if (!m_process.waitForStarted() || !QTest::qWaitFor([this] { return m_process.canReadLine(); }, 10000)) {
            qWarning() << "the service did not start:" << m_process.readAllStandardError();
            return false;
        }
        const auto match = QRegularExpression(u"listening on (http://127\\.0\\.0\\.1:\\d+)"_s).match(QString::fromUtf8(m_process.readLine()));
        m_baseUrl = QUrl(match.captured(1));
        return match.hasMatch();
    }

    [[nodiscard]] const QUrl &baseUrl() const { return m_baseUrl; }
    // What seed-demo printed of the demo account ("account", "username", "password", ...) and application ("client_id", "name", ...).
    [[nodiscard]] QString demoAccount(const QString &key) const { return m_demo[QStringLiteral("account")][key].toString(); }
    [[nodiscard]] QString demoApplication(const QString &key) const { return m_demo[QStringLiteral("application")][key].toString(); }

    // A fresh PKCE pair from the service's own tool: "code_verifier" and "code_challenge".
    [[nodiscard]] QJsonObject pkce() const { return runTool({QStringLiteral("pkce")}); }

private:
    [[nodiscard]] static QJsonObject runTool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral(TOVANA_SERVICE_EXECUTABLE), arguments);
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            qWarning() << "tovana-service" << arguments << "failed:" << tool.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    }

    QTemporaryDir m_data;
    QProcess m_process;
    QUrl m_baseUrl;
    QJsonObject m_demo;
};
