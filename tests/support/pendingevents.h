#pragma once

#include <QTest>

// Delivers what a teardown left queued: the resumption of a coroutine whose
// reply went with its client, and deferred deletions. After the last test
// function nothing else would deliver them, and a process that ends with them
// queued leaks every coroutine frame they would have ended.
inline void deliverPendingEvents()
{
    QTest::qWait(0);
}
