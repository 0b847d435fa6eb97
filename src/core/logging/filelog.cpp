#include "logging/filelog.h"

#include "logging/rotatinglogfile.h"

#include <atomic>
#include <memory>

namespace
{

// Never destroyed: messages still come from the destructors of other
// statics at exit, after this one would be gone.
std::atomic<std::shared_ptr<RotatingLogFile>> &currentFile()
{
    static auto *file = new std::atomic<std::shared_ptr<RotatingLogFile>>();
    return *file;
}

std::atomic<QtMessageHandler> previousHandler = nullptr;

// Set while this thread writes into the file: should Qt report something
// about that write through a message, the message goes on to the previous
// handler only, instead of back into the file that caused it.
thread_local bool writingFile = false;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!writingFile) {
        writingFile = true;
        if (const std::shared_ptr<RotatingLogFile> file = currentFile().load()) {
            file->write(type, QString::fromUtf8(context.category ? context.category : "default"), message);
        }
        writingFile = false;
    }
    // Empty only for a message from another thread in the instant between
    // installing this handler and learning the one before it.
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
    }
}

}

void installFileLog(const QString &folder)
{
    if (!currentFile().exchange(std::make_shared<RotatingLogFile>(folder))) {
        previousHandler = qInstallMessageHandler(handleMessage);
    }
}
