#pragma once

#include <QString>

// What the person typed into the sign-in form, as typed.
struct AuthFormInput {
    bool registering = false;
    QString displayName;
    QString identifier;
    QString password;
};

// One message per failing field; an empty text means the field passed.
struct AuthFormErrors {
    QString displayName;
    QString identifier;
    QString password;

    [[nodiscard]] bool passed() const { return displayName.isEmpty() && identifier.isEmpty() && password.isEmpty(); }
    bool operator==(const AuthFormErrors &) const = default;
};

// The form's rules, run only when the person submits. The display name
// counts only when registering; the password is never trimmed.
[[nodiscard]] AuthFormErrors validateAuthForm(const AuthFormInput &input);
