#pragma once

#include <QQuickImageProvider>

// Hands QML the brand logo built into the client, as `image://tovana/logo`.
//
// Qt Quick's first image read from a file makes it list every image format it
// could read, which loads all of Qt's image format plugins (JPEG, GIF, ICO and
// the libraries behind them) into the process. An image from a provider skips
// that, so showing the logo, a PNG, costs only reading the PNG.
//
// The logo gets a texture of its own. Qt would otherwise place it in its
// shared texture atlas, which the screens use for nothing else: with OpenGL
// the atlas, made for this one small image, held about 7 MiB.
class LogoImageProvider : public QQuickImageProvider
{
public:
    LogoImageProvider();

    // The logo at the asked size, keeping its proportions and covering the
    // asked box (what an Image that fits its picture asks for); its own size
    // when none is asked for. Any other id gives nothing.
    QQuickTextureFactory *requestTexture(const QString &id, QSize *size, const QSize &requestedSize) override;
};
