#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringView>
#include <QtGlobal>

// One message as one line of the log file, in UTF-8 and ending in '\n':
// "<local time with offset and milliseconds> <level> <category>: <message>".
// A line break inside the message is written as the two characters "\n"
// (and "\r" likewise), so that every message stays one line to read and to
// search.
[[nodiscard]] QByteArray formatLogLine(const QDateTime &time, QtMsgType type, QStringView category, QStringView message);
