#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

// Ends a fuzz run on a broken property: libFuzzer takes the abort as a crash
// and keeps the input that caused it.
[[noreturn]] inline void failFuzzCheck(const QString &what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.toUtf8().constData());
    std::abort();
}
