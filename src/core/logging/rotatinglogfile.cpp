#include "logging/rotatinglogfile.h"

#include "logging/loglineformat.h"

#include <QDateTime>
#include <QDir>

using namespace Qt::StringLiterals;

RotatingLogFile::RotatingLogFile(const QString &folder, qint64 sizeLimit, int keptFiles)
    : m_folder(folder)
    , m_sizeLimit(sizeLimit)
    , m_keptFiles(keptFiles)
    , m_file(pathOf(0))
{
    if (QDir().mkpath(m_folder)) {
        open(QIODevice::Append);
    }
}

void RotatingLogFile::write(QtMsgType type, QStringView category, QStringView message)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen()) {
        return;
    }
    // Taken under the lock, so that the times in the file only go forward.
    const QByteArray line = formatLogLine(QDateTime::currentDateTime(), type, category, message);
    if (m_size > 0 && m_size + line.size() > m_sizeLimit) {
        rotate();
        if (!m_file.isOpen()) {
            return;
        }
    }
    if (m_file.write(line) != line.size()) {
        m_file.close();
        return;
    }
    m_size += line.size();
}

QString RotatingLogFile::fileName(int generation)
{
    return generation == 0 ? u"tovana.log"_s : u"tovana.%1.log"_s.arg(generation);
}

QString RotatingLogFile::pathOf(int generation) const
{
    return QDir(m_folder).filePath(fileName(generation));
}

void RotatingLogFile::open(QIODevice::OpenMode mode)
{
    // Unbuffered: each line reaches the operating system as it is written, so
    // a crash right after loses none of the lines that led to it.
    if (m_file.open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_size = m_file.size();
    }
}

void RotatingLogFile::rotate()
{
    // Windows does not rename an open file.
    m_file.close();
    QFile::remove(pathOf(m_keptFiles));
    for (int generation = m_keptFiles - 1; generation >= 0; --generation) {
        QFile::rename(pathOf(generation), pathOf(generation + 1));
    }
    // If the current file could not be moved aside (another program holds
    // it), it starts over rather than outgrow the limit.
    open(QIODevice::Truncate);
}
