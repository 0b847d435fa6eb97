#pragma once

#include <QObject>

// Tells when the person comes back to the client (the application becomes
// active again). The daily renewal checks the calendar day then.
class ApplicationLifecycle : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void resumed();
};

// The application's state changes as the windowing system reports them.
class GuiApplicationLifecycle final : public ApplicationLifecycle
{
    Q_OBJECT

public:
    explicit GuiApplicationLifecycle(QObject *parent = nullptr);
};
