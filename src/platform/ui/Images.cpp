/*
 * Finds named pictures in the Qt resource tree under ":/images/" and renders SVG files to pixmaps
 * at their own size. It tries the name as given, then with ".png", then with ".svg", plus the
 * ".svg" twin of a ".png" name. Found pixmaps are kept in the global QPixmapCache under the name,
 * so later calls skip the file lookups until the cache evicts them. iconNamed wraps the result,
 * and drawStretched draws a pixmap into any rectangle with fixed-size edge caps and a stretched
 * middle.
 */
#include "platform/ui/Images.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStringList>
#include <QSvgRenderer>
#include <qdrawutil.h>

namespace platform {

namespace {

QStringList candidatePaths(const QString& name) {
    const QString base = QStringLiteral(":/images/") + name;
    // For "logo.png" the tries are ":/images/logo.png", ":/images/logo.png.png",
    // ":/images/logo.png.svg" and then ":/images/logo.svg".
    QStringList paths{base, base + QStringLiteral(".png"), base + QStringLiteral(".svg")};
    if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        paths << base.left(base.size() - 4) + QStringLiteral(".svg");
    return paths;
}

QPixmap load(const QString& path) {
    if (!QFile::exists(path))
        return {};
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        // An SVG without a default size gives nothing to size the raster by, so it counts as
        // missing.
        if (!renderer.isValid() || renderer.defaultSize().isEmpty())
            return {};
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        return QPixmap::fromImage(image);
    }
    return QPixmap(path);
}

} // namespace

QPixmap imageNamed(const QString& name) {
    if (name.isEmpty())
        return {};
    const QString key = QStringLiteral("platform.image:") + name;
    QPixmap pixmap;
    // Only hits are cached: a name that matches no file is looked up again on every call.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    for (const QString& path : candidatePaths(name)) {
        pixmap = load(path);
        if (!pixmap.isNull()) {
            QPixmapCache::insert(key, pixmap);
            return pixmap;
        }
    }
    return {};
}

QIcon iconNamed(const QString& name) {
    const QPixmap pixmap = imageNamed(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

void drawStretched(QPainter& painter, const QRect& target, const QPixmap& pixmap, const EdgeInsets& caps) {
    if (pixmap.isNull() || target.isEmpty())
        return;
    const QSize size = pixmap.deviceIndependentSize().toSize();
    // Caps larger than the image or the target would fold over: clamp them.
    const int left = std::clamp(caps.left, 0, std::min(size.width(), target.width()));
    // Each far cap gets only what the near cap left. With a 20-wide image, a 30-wide target and
    // caps of 15 on both sides, left stays 15 and right drops to 5.
    const int right = std::clamp(caps.right, 0, std::min(size.width() - left, target.width() - left));
    const int top = std::clamp(caps.top, 0, std::min(size.height(), target.height()));
    const int bottom = std::clamp(caps.bottom, 0, std::min(size.height() - top, target.height() - top));
    const QMargins margins(left, top, right, bottom);
    qDrawBorderPixmap(&painter, target, margins, pixmap, QRect(QPoint(0, 0), size), margins,
                      QTileRules(Qt::StretchTile, Qt::StretchTile));
}

} // namespace platform
