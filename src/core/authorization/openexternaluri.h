#pragma once

#include <QCoroTask>
#include <QUrl>

class UrlLauncher;

// Opens a URI with the system's handler for its scheme, never inside the client.
// True when the system reports it opened; every failure reads as false.
QCoro::Task<bool> openExternalUri(UrlLauncher *launcher, QUrl uri);
