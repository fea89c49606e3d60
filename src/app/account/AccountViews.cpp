/*
 * Supplies the account screens' custom-drawn button and two small helpers. ImageButton keeps each
 * picture's name beside its loaded pixmap, so a later tint can reload the untinted source. Its
 * paint event draws the stretched background, then a pressed shade, then the picture, then the
 * title. makeTitleBar builds an orange bar with a centred bold white label and can hand that label
 * back so the caller can retitle it later.
 */
#include "app/account/AccountViews.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "common/AppColors.h"

namespace accountviews {

ImageButton::ImageButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::setBackgroundImage(const QString& imageName, const platform::EdgeInsets& caps) {
    m_backgroundName = imageName;
    m_background = platform::imageNamed(imageName);
    m_caps = caps;
    update();
}

void ImageButton::setImage(const QString& imageName) {
    m_imageName = imageName;
    m_image = platform::imageNamed(imageName);
    setImageTint(m_imageTint);
}

// Reloads the untinted picture by name first, so tinting twice never tints an already tinted copy.
// SourceIn then keeps the picture's alpha and replaces its colour. An invalid colour leaves the
// reloaded original.
void ImageButton::setImageTint(const QColor& color) {
    m_imageTint = color;
    if (!m_imageName.isEmpty())
        m_image = platform::imageNamed(m_imageName);
    if (color.isValid() && !m_image.isNull()) {
        QPixmap tinted(m_image.size());
        tinted.setDevicePixelRatio(m_image.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        painter.drawPixmap(0, 0, m_image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        m_image = tinted;
    }
    update();
}

void ImageButton::setTitleColor(const QColor& color) {
    m_titleColor = color;
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_background.isNull())
        platform::drawStretched(painter, rect(), m_background, m_caps);
    // A translucent black wash over the background marks the pressed state.
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    QRect textArea = rect();
    if (!m_image.isNull()) {
        // Drawn at its own size unless it does not fit the button's height.
        QSize picture = m_image.size();
        // Example: a 60x60 picture in a 44-high button is scaled to 44x44. Without a title it is
        // centred horizontally; with one it sits 4 px from the left, and the text area starts 4 px
        // after it.
        if (picture.height() > height())
            picture = picture.scaled(QSize(height(), height()), Qt::KeepAspectRatio);
        const int y = (height() - picture.height()) / 2;
        const int x = text().isEmpty() ? (width() - picture.width()) / 2 : 4;
        painter.drawPixmap(QRect(QPoint(x, y), picture), m_image);
        if (!text().isEmpty())
            textArea.setLeft(x + picture.width() + 4);
    }
    if (!text().isEmpty()) {
        // A disabled button draws its title in a darker shade of the same colour.
        painter.setPen(isEnabled() ? m_titleColor : m_titleColor.darker(150));
        painter.setFont(font());
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

QColor lightGrey() {
    return QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
}

QWidget* makeTitleBar(QWidget* parent, const QString& title, QLabel** titleLabel) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, appcolors::appOrange());
    bar->setPalette(palette);
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(18);
    label->setFont(font);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(labelPalette);
    // Fixed geometry: the label spans x 60 to 260 and the full 44 px height, leaving room at both
    // ends of the bar, whose size the caller sets.
    label->setGeometry(60, 0, 200, 44);
    if (titleLabel)
        *titleLabel = label;
    return bar;
}

} // namespace accountviews
