#pragma once

#include <QJsonObject>
#include <QString>

// An external application as the service describes it to the consent and
// quick account pages. Members that are absent, null or not a text read as "".
struct ApplicationDescription {
    QString name;
    QString description;

    [[nodiscard]] static ApplicationDescription fromJson(const QJsonObject &data)
    {
        return {.name = data.value(u"name").toString(), .description = data.value(u"description").toString()};
    }

    // The name the pages show: an empty or blank one would leave the heading
    // starting with a space and the return-link sentence naming nobody, so
    // it counts as missing: "第三方应用".
    [[nodiscard]] QString shownName() const { return name.trimmed().isEmpty() ? QStringLiteral("第三方应用") : name; }
};
