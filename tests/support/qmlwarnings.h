#pragma once

#include <QString>
#include <QStringList>

// Collects the warnings of the QML engine and of our QML files, so that a test
// can fail on any of them; other output (the offscreen platform's notes that
// it cannot raise windows, our own log lines) passes through unseen.
namespace QmlWarnings
{
// Installs the collecting message handler; call once, from initTestCase.
void capture();
// What was collected since the last clear().
[[nodiscard]] const QStringList &collected();
void clear();
}
