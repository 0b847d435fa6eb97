/*
 * Reads several keys through the store's own read(), so that the waits overlap, and collects the
 * answers in the order of the keys.
 */
#include "platform/securecredentialstore.h"

#include <exception>
#include <vector>

QCoro::Task<QMap<QString, QString>> SecureCredentialStore::readMany(QStringList keys)
{
    // A QCoro task starts running when it is made, so this loop has begun every read before the
    // first is awaited.
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    reads.reserve(keys.size());
    for (const QString &key : std::as_const(keys)) {
        reads.push_back(read(key));
    }
    QMap<QString, QString> values;
    std::exception_ptr failure;
    for (qsizetype at = 0; at < keys.size(); ++at) {
        // Every read is awaited even after one failed, so none outlives this call.
        try {
            if (std::optional<QString> value = co_await reads[at]) {
                values.insert(keys.at(at), std::move(*value));
            }
        } catch (...) {
            // If the second and third of three keys fail, the second's failure is kept and the
            // first's value is dropped.
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return values;
}
