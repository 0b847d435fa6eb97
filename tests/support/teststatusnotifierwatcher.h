#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>

class StatusNotifierWatcherService;

// An org.kde.StatusNotifierWatcher of the test's own on a private bus: it says
// a tray host is there, so Qt exports its tray icon as a StatusNotifierItem,
// and records the items that register. The service runs on a thread of its
// own, because Qt asks it a blocking question from the main thread before its
// first tray icon. Start it after the application object and before any tray
// icon.
class TestStatusNotifierWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TestStatusNotifierWatcher(const QString &busAddress, QObject *parent = nullptr);
    ~TestStatusNotifierWatcher() override;

    // Whether it owns the watcher's name on the bus.
    [[nodiscard]] bool isServing() const { return m_serving; }

    // Where a registered item lives on the bus.
    struct Item {
        QString service;
        QString path;
    };
    [[nodiscard]] QList<Item> items() const { return m_items; }

Q_SIGNALS:
    void itemRegistered();

private:
    QThread m_thread;
    StatusNotifierWatcherService *m_service;
    bool m_serving = false;
    QList<Item> m_items;
};
