#pragma once

#include <QCoroTask>

// Starts a coroutine that nobody awaits. Whatever it throws ends here, in the
// log under `what`: a failure of a background operation must never take the
// process down with it, nor vanish without a trace.
void startDetached(QCoro::Task<> task, const char *what = "a background operation");
