#pragma once

#include <QString>

// Qt Quick picks its renderer once per process, so when the window's graphics
// fail (no usable GPU, on Windows not even WARP) the client starts itself
// again, with the same arguments, on Qt Quick's software renderer, instead
// of ending in Qt's message box and an abort. False when it already ran on
// the software renderer or the new process could not be started; the reason
// is logged either way.
bool restartOnSoftwareRenderer(const QString &reason);
