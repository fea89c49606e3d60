/*
 * Draws one board-list row itself: a white fill, or grey 224 while selected or highlighted, with a
 * one-pixel rule along the bottom. Over it sits a 17-pixel title label at x 20. The other two
 * outlets are made but left hidden or empty, and the base cell's selection style is turned off, so
 * only this painting shows the press.
 */
#include "app/forum/ThreadCell.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace {
const QColor kSelectedGrey(224, 224, 224);
const QColor kRule(0xe0, 0xe0, 0xe0);
} // namespace

ThreadCell::ThreadCell(QWidget* parent)
    : TableViewCell(Style::Default, QString(), parent) {
    setObjectName(QStringLiteral("ThreadCell"));
    textLabel()->hide();
    QWidget* content = contentView();

    m_threadtitle = new platform::ElidedLabel(content);
    m_threadtitle->setObjectName(QStringLiteral("threadtitle"));
    m_threadtitle->setTextFormat(Qt::PlainText);
    QFont font = QApplication::font();
    font.setPixelSize(17);
    m_threadtitle->setFont(font);
    m_threadtitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_threadtitle->setAttribute(Qt::WA_TranslucentBackground);
    m_threadtitle->setGeometry(20, 0, 195, kHeight);

    m_threadabout = new QLabel(content);
    m_threadabout->setObjectName(QStringLiteral("threadabout"));
    m_threadabout->setTextFormat(Qt::PlainText);
    m_threadabout->setAttribute(Qt::WA_TranslucentBackground);
    m_threadabout->hide();

    m_threadnumvc = new QWidget(content);
    m_threadnumvc->setObjectName(QStringLiteral("threadnumvc"));
    m_threadnumvc->setGeometry(220, 18, 80, 32);
    m_threadnumvc->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The pressed look is drawn here: grey 224 under the whole row.
    setSelectionStyle(SelectionStyle::None);
}

ThreadCell::~ThreadCell() = default;

void ThreadCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Both the selected and the highlighted state count as pressed.
    painter.fillRect(rect(), isSelected() || isHighlighted() ? kSelectedGrey : QColor(Qt::white));
    painter.setPen(kRule);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void ThreadCell::resizeEvent(QResizeEvent* event) {
    TableViewCell::resizeEvent(event);
    // The title keeps x 20 and is at most 195 wide. A row 100 wide gives 80, and one narrower than
    // 20 gives 0 instead of a negative width.
    m_threadtitle->setGeometry(20, 0, qMax(0, qMin(195, width() - 20)), height());
}
