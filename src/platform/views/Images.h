#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace platform {

// Distances from the edges of an image that stay unscaled when it is stretched (top, left, bottom, right).
struct EdgeInsets {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    bool isNull() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// An image of the app's resources by file name ("noavatar72.png"): in each search folder in turn, the name
// as given, then with ".png" and ".svg" appended; a name ending in ".png" is also tried as ".svg". SVGs are
// rendered at their default size. A null pixmap when nothing matches, so callers keep their placeholder.
QPixmap imageNamed(const QString& name);
// The same picture made for showing at `size` points on a device of `devicePixelRatio`: an SVG rendered at
// that size, a raster file decoded straight to it (scaled while it is read), so no pixel more than shown is
// decoded. Kept in the cache per name and size; an empty size means the picture's own.
QPixmap imageNamed(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);
// The picture's own size in points, read without decoding it (a raster file's header, an SVG's declared
// size), kept per name; empty when nothing matches. What a view lays out by before it first paints.
QSize imageSizeNamed(const QString& name);
QIcon iconNamed(const QString& name);
// Folders searched by imageNamed(), in order (":/images/" and ":/" unless more are added).
void addImageSearchPath(const QString& path);
QStringList imageSearchPaths();
// How often imageNamed() has read and decoded the picture asked for by `name`; answers from the cache do
// not count. Start-up measurements and tests read it.
int imageDecodeCount(const QString& name);

// Device pixels per point that `painter` paints at: the scale of its device transform when that only
// scales evenly and moves (a widget's ratio, or a picture's it renders into), else `fallback`.
qreal paintScale(const QPainter& painter, qreal fallback);

// Draws `pixmap` over `target` keeping the cap areas unscaled and stretching the middle (nine-patch).
void drawStretched(QPainter& painter, const QRect& target, const QPixmap& pixmap, const EdgeInsets& caps);

} // namespace platform
