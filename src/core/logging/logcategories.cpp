/*
 * Defines the categories that the header declares; the last argument is the lowest severity
 * enabled by default, so qCInfo lines need a rule.
 */
#include "logging/logcategories.h"

Q_LOGGING_CATEGORY(lcTasks, "tovana.tasks", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSession, "tovana.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApi, "tovana.api", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLinks, "tovana.links", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "tovana.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "tovana.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNotifications, "tovana.notifications", QtWarningMsg)
