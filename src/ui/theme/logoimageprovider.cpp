#include "theme/logoimageprovider.h"

#include <QImageReader>

using namespace Qt::StringLiterals;

LogoImageProvider::LogoImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage LogoImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (id != u"logo"_s) {
        return {};
    }
    // Told the format and not to guess it: guessing asks every plugin too.
    QImageReader reader(u":/assets/logo.png"_s, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize original = reader.size();
    if (size) {
        *size = original;
    }
    if (requestedSize.width() > 0 && requestedSize.height() > 0) {
        reader.setScaledSize(original.scaled(requestedSize, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}
