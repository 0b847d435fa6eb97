/*
 * Turns a test data file into a JSON object and throws std::runtime_error when it cannot, so a
 * failed read never passes for an empty fixture.
 */
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <stdexcept>

// A JSON fixture from tests/data, by its path there ("inbox/join.json").
inline QJsonObject readJsonFixture(const QString &path)
{
    QFile file(QStringLiteral(TOVANA_TEST_DATA_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no fixture " + path.toStdString());
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A top-level array parses without an error, so the kind of document is checked as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw std::runtime_error("fixture " + path.toStdString() + " is not a JSON object: " + error.errorString().toStdString());
    }
    return document.object();
}
