#include "messages/acceptreport.h"

#include <QtGlobal>
#include <chrono>
#include <cstdio>

void reportAcceptedIfAsked(const QString &messageId)
{
    static const bool asked = qEnvironmentVariableIntValue("TOVANA_SERVICE_REPORT_ACCEPTED") == 1;
    if (!asked)
        return;
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock the bench and the
    // client's frame report use.
    const double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stdout, "tovana-service-report accepted %s %.3f\n", qPrintable(messageId), now);
    std::fflush(stdout);
}
