#pragma once

#include <QString>

// Sends every message that Qt's logging lets through into a RotatingLogFile
// in the given folder, and on to the message handler that was there before
// (stderr, a debugger), which keeps working unchanged. It does not need a
// QCoreApplication and may be called before one exists. Calling it again
// moves the log to the new folder; messages keep going on to the handler
// from before the first call.
void installFileLog(const QString &folder);
