#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// The client's log on disk, for where no console shows it (a GUI process on
// Windows). Lines go to <folder>/tovana.log; before a line would take it past
// the size limit it becomes tovana.1.log, the older ones move up by one and
// the one past the kept count is dropped, so the log never takes more than
// (keptFiles + 1) times the limit. Any thread may write.
//
// It writes only what the logging categories let through; keeping secrets
// out of the messages is their callers' job. When the folder or the file
// cannot be written, it stops writing and says nothing: it is itself the
// place where it would report.
class RotatingLogFile
{
public:
    static constexpr qint64 defaultSizeLimit = 1024 * 1024;
    static constexpr int defaultKeptFiles = 3;

    explicit RotatingLogFile(const QString &folder, qint64 sizeLimit = defaultSizeLimit, int keptFiles = defaultKeptFiles);

    void write(QtMsgType type, QStringView category, QStringView message);

    // "tovana.log" for the current file, "tovana.<n>.log" for the n-th older one.
    [[nodiscard]] static QString fileName(int generation);

private:
    [[nodiscard]] QString pathOf(int generation) const;
    void open(QIODevice::OpenMode mode);
    void rotate();

    const QString m_folder;
    const qint64 m_sizeLimit;
    const int m_keptFiles;
    QMutex m_mutex;
    QFile m_file;
    qint64 m_size = 0;
};
