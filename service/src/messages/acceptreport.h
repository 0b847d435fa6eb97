#pragma once

#include <QString>

// Opt-in report for the benchmarks: with TOVANA_SERVICE_REPORT_ACCEPTED=1 in
// the environment, one line on standard output for every accepted message,
// "tovana-service-report accepted ID MS", MS being the CLOCK_MONOTONIC
// milliseconds at which the message was stored and written to the open
// streams. Off, it costs one cached check.
void reportAcceptedIfAsked(const QString &messageId);
