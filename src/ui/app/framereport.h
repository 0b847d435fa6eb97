#pragma once

class QQuickWindow;

// Timing lines for bench/run, off unless TOVANA_REPORT_FIRST_FRAME=1: one
// line on standard error when the window's first frame is swapped, one when
// the first frame showing the sign-in page is, and one each time a frame
// shows the message list with a different number of rows. Times are
// CLOCK_MONOTONIC milliseconds.
// TOVANA_REPORT_LOAD_PAGES=N also asks for more messages after each page
// arrives until N pages are shown, as pressing 加载更多 would.
void reportFramesIfAsked(QQuickWindow *window);
