#pragma once

#include <QTest>

// Delivers what a teardown left queued: the resumption of a coroutine whose
// reply went with its client, and the deferred deletions of what a destroyed
// QQuickView held (its scene graph textures). After the last test function
// nothing else would deliver them, and a process that ends with them queued
// leaks every frame and texture they would have freed.
inline void deliverPendingEvents()
{
    QTest::qWait(0);
}
