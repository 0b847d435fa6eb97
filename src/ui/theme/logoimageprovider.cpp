#include "theme/logoimageprovider.h"

#include <QImageReader>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace
{
// An image that becomes a texture of its own, never a place in the atlas.
class OwnTextureFactory : public QQuickTextureFactory
{
public:
    explicit OwnTextureFactory(QImage image)
        : m_image(std::move(image))
    {
    }

    QSGTexture *createTexture(QQuickWindow *window) const override { return window->createTextureFromImage(m_image); }
    QSize textureSize() const override { return m_image.size(); }
    int textureByteCount() const override { return int(m_image.sizeInBytes()); }
    QImage image() const override { return m_image; }

private:
    QImage m_image;
};
}

LogoImageProvider::LogoImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture)
{
}

QQuickTextureFactory *LogoImageProvider::requestTexture(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (id != u"logo"_s) {
        return nullptr;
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
    const QImage image = reader.read();
    return image.isNull() ? nullptr : new OwnTextureFactory(image);
}
