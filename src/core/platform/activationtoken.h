#pragma once

#include <QString>
#include <QStringView>
#include <functional>

// The desktop's permission to bring a window forward: an xdg-activation token
// on Wayland, which the compositor hands to whatever the person acted on (a
// notification, a launcher, a panel) to be passed on to the window that
// should come forward. Opaque to the client and short-lived; it is handed on
// as it came and never logged.
namespace ActivationToken
{
// The name under which launchers pass a token to a process they start.
inline constexpr char environmentVariable[] = "XDG_ACTIVATION_TOKEN";
// Far longer than compositors' tokens (UUIDs and hex strings), and a bound on
// what a peer may send.
inline constexpr qsizetype maxLength = 256;

// One to maxLength printable ASCII characters (space to tilde).
[[nodiscard]] bool isWellFormed(QStringView token);

// The token this process was started with; empty when there is none or it is
// not well-formed.
[[nodiscard]] QString fromEnvironment();

// Runs `activate`, the window's activation request, with `token` where Qt's
// Wayland platform looks for it: it reads the environment variable when a
// window asks to be activated and clears it. Whatever Qt left of it is gone
// afterwards, so that it serves this activation only. Without a token the
// environment stays as it is: Qt's tray puts the token of a click on the
// tray icon there before reporting the click.
void activateWith(const QString &token, const std::function<void()> &activate);
}
