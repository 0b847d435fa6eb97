#include "app/framereport.h"

#include "message_center/homepagestate.h"
#include "sign_in/authpagestate.h"

#include <QPointer>
#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
// The monotonic clock (CLOCK_MONOTONIC on Linux), so the bench can subtract
// the moment it started the process.
double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Written while the scene is synchronised (the GUI thread waits then) and read
// when that frame is swapped, which may be on the render thread.
struct FrameCounters {
    std::atomic<bool> signInInFrame{false};
    std::atomic<bool> signInReported{false};
    std::atomic<int> rowsInFrame{-1};
    std::atomic<int> rowsReported{-1};
    std::atomic<bool> firstFrameReported{false};
    int rowsAskedFor = -1;
};
}

void reportFramesIfAsked(QQuickWindow *window)
{
    if (qEnvironmentVariableIntValue("TOVANA_REPORT_FIRST_FRAME") != 1) {
        return;
    }
    const int pages = qEnvironmentVariableIntValue("TOVANA_REPORT_LOAD_PAGES");
    auto counters = std::make_shared<FrameCounters>();
    auto messageCenter = std::make_shared<QPointer<HomePageState>>();
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [window, pages, counters, messageCenter] {
            // The screens' states are children of their items: searched for
            // only until found, and only while the report is on.
            if (!counters->signInReported) {
                counters->signInInFrame = window->findChild<AuthPageState *>() != nullptr;
            }
            if (messageCenter->isNull()) {
                *messageCenter = window->findChild<HomePageState *>();
            }
            HomePageState *state = *messageCenter;
            if (!state || state->view() != HomePageState::View::Ready) {
                return;
            }
            const Inbox *inbox = state->inbox();
            const int rows = inbox->list().count();
            counters->rowsInFrame = rows;
            if (rows < pages * Inbox::pageSize && inbox->canLoadMore() && !inbox->isLoadingMore() && counters->rowsAskedFor != rows) {
                counters->rowsAskedFor = rows;
                QMetaObject::invokeMethod(state, &HomePageState::startLoadMore, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [counters] {
            const double now = monotonicMs();
            if (!counters->firstFrameReported.exchange(true)) {
                std::fprintf(stderr, "tovana-report first-frame %.3f\n", now);
            }
            if (counters->signInInFrame && !counters->signInReported.exchange(true)) {
                std::fprintf(stderr, "tovana-report sign-in %.3f\n", now);
            }
            const int rows = counters->rowsInFrame;
            if (rows >= 0 && counters->rowsReported.exchange(rows) != rows) {
                std::fprintf(stderr, "tovana-report rows %d %.3f\n", rows, now);
            }
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}
