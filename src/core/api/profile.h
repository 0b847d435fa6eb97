#pragma once

#include <QJsonObject>
#include <QString>

// The signed-in person as the service describes them. Members that are
// absent, null or not a text read as "".
struct Profile {
    QString account; // the ten-digit account number
    QString displayName;
    QString email;

    [[nodiscard]] static Profile fromJson(const QJsonObject &data);

    // The name the client shows: the display name, else the e-mail's part
    // before "@", else "鸣啾啾用户"; trimmed.
    [[nodiscard]] QString shownName() const;
    // The avatar's one character: the first code point of the shown name.
    [[nodiscard]] QString initial() const { return initialOf(shownName()); }
    // The first code point of the trimmed name (a character outside the basic
    // plane taken whole), or "鸣" for no name.
    [[nodiscard]] static QString initialOf(const QString &name);
};
