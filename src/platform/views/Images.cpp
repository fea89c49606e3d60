#include "platform/views/Images.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStringList>
#include <QSvgRenderer>
#include <qdrawutil.h>

namespace platform {

namespace {

QStringList& searchPaths() {
    static QStringList paths{QStringLiteral(":/images/"), QStringLiteral(":/")};
    return paths;
}

QStringList candidateNames(const QString& name) {
    QStringList names{name, name + QStringLiteral(".png"), name + QStringLiteral(".svg")};
    if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        names << name.left(name.size() - 4) + QStringLiteral(".svg");
    return names;
}

QHash<QString, int>& decodeCounts() {
    static QHash<QString, int> counts;
    return counts;
}

// The picture becomes the pixmap's own: handed over, it is not copied (an opaque picture would be, to
// drop its alpha channel), and it is not kept a second time in Qt's own cache of files read as pixmaps.
// `pixels` is the size to decode to; empty for the picture's own.
QPixmap load(const QString& path, const QSize& pixels) {
    if (!QFile::exists(path))
        return {};
    QImage image;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid() || renderer.defaultSize().isEmpty())
            return {};
        image = QImage(pixels.isEmpty() ? renderer.defaultSize() : pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
    } else {
        QImageReader reader(path);
        if (!pixels.isEmpty())
            reader.setScaledSize(pixels);
        if (!reader.read(&image))
            return {};
    }
    return QPixmap::fromImage(std::move(image));
}

// The first file that matches `name`, or empty.
QString pathOf(const QString& name) {
    const QStringList names = candidateNames(name);
    for (const QString& folder : std::as_const(searchPaths())) {
        for (const QString& candidate : names) {
            if (QFile::exists(folder + candidate))
                return folder + candidate;
        }
    }
    return {};
}

QPixmap lookUp(const QString& name, const QString& key, const QSize& pixels, qreal ratio) {
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Folders are only ever appended, so a cached hit stays the first match.
    const QStringList names = candidateNames(name);
    for (const QString& folder : std::as_const(searchPaths())) {
        for (const QString& candidate : names) {
            pixmap = load(folder + candidate, pixels);
            if (!pixmap.isNull()) {
                pixmap.setDevicePixelRatio(ratio);
                ++decodeCounts()[name];
                QPixmapCache::insert(key, pixmap);
                return pixmap;
            }
        }
    }
    return {};
}

} // namespace

QPixmap imageNamed(const QString& name) {
    if (name.isEmpty())
        return {};
    return lookUp(name, QStringLiteral("platform.image:") + name, QSize(), 1.0);
}

QPixmap imageNamed(const QString& name, const QSize& size, qreal devicePixelRatio) {
    if (name.isEmpty())
        return {};
    if (size.isEmpty())
        return imageNamed(name);
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    const QString key =
        QStringLiteral("platform.image:%1@%2x%3@%4").arg(name).arg(pixels.width()).arg(pixels.height()).arg(ratio);
    return lookUp(name, key, pixels, ratio);
}

void addImageSearchPath(const QString& path) {
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!searchPaths().contains(folder))
        searchPaths().append(folder);
}

QStringList imageSearchPaths() {
    return searchPaths();
}

int imageDecodeCount(const QString& name) {
    return decodeCounts().value(name);
}

QSize imageSizeNamed(const QString& name) {
    if (name.isEmpty())
        return {};
    static QHash<QString, QSize> sizes;
    const auto known = sizes.constFind(name);
    if (known != sizes.constEnd())
        return *known;
    QSize size;
    const QString path = pathOf(name);
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        const QSvgRenderer renderer(path);
        if (renderer.isValid())
            size = renderer.defaultSize();
    } else if (!path.isEmpty()) {
        size = QImageReader(path).size();
    }
    if (!size.isValid())
        size = QSize();
    // Folders are only ever appended, so a known size stays that of the first match; a miss is asked again.
    if (!size.isEmpty())
        sizes.insert(name, size);
    return size;
}

QIcon iconNamed(const QString& name) {
    const QPixmap pixmap = imageNamed(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

qreal paintScale(const QPainter& painter, qreal fallback) {
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && qFuzzyCompare(device.m11(), device.m22()))
        return device.m11();
    return fallback;
}

namespace {
// Caps that meet or pass each other in the picture leave no middle to stretch: share the picture
// between them in their proportion and keep one pixel of middle.
void fitCapPair(int& first, int& second, int length) {
    first = std::max(first, 0);
    second = std::max(second, 0);
    if (length <= 0 || first + second < length)
        return;
    const int room = length - 1;
    const int total = first + second;
    first = total > 0 ? first * room / total : 0;
    second = room - first;
}
} // namespace

void drawStretched(QPainter& painter, const QRect& target, const QPixmap& pixmap, const EdgeInsets& caps) {
    if (pixmap.isNull() || target.isEmpty())
        return;
    const QSize size = pixmap.deviceIndependentSize().toSize();
    EdgeInsets fitted = caps;
    fitCapPair(fitted.left, fitted.right, size.width());
    fitCapPair(fitted.top, fitted.bottom, size.height());
    // Caps larger than the target would fold over: clamp them.
    const int left = std::min(fitted.left, target.width());
    const int right = std::min(fitted.right, target.width() - left);
    const int top = std::min(fitted.top, target.height());
    const int bottom = std::min(fitted.bottom, target.height() - top);
    const QMargins margins(left, top, right, bottom);
    const QMargins source(fitted.left, fitted.top, fitted.right, fitted.bottom);
    qDrawBorderPixmap(&painter, target, margins, pixmap, QRect(QPoint(0, 0), size), source,
                      QTileRules(Qt::StretchTile, Qt::StretchTile));
}

} // namespace platform
