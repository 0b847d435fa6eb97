#pragma once

#include <QCoroTask>
#include <QString>

// Asks the system whether any application is registered to open URIs of
// `scheme`. The system's "open" call only reports whether it could hand the URI
// on, so without this question a scheme nobody handles would read as opened and
// the person would never be offered the link to copy. True when a handler is
// registered, and also when the system cannot be asked: then opening decides.
QCoro::Task<bool> schemeMayHaveHandler(QString scheme);
