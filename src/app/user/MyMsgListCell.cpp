/*
 * Builds a conversation row: the sender's name at the left, the time right-aligned beside it, and
 * a wrapping title below whose height varies per row. titleHeight measures the text with the same
 * font and the same kTextWidth as the title label, and rowHeight adds kRowExtra to it, so the
 * table's row height and the label's frame always agree. For example, a title that measures 36
 * pixels gets the frame 20, 48, 280, 36 and a row of 103. fill sets all three texts and resizes
 * the title; reuse calls fill with empty strings.
 */
#include "app/user/MyMsgListCell.h"

#include <QLabel>

#include "common/RowCard.h"
#include "platform/views/Labels.h"

MyMsgListCell::MyMsgListCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("MyMsgListCell"));
    textLabel()->hide();
    rowcard::apply(this);
    QWidget* content = contentView();
    m_sendUsername = platform::makeLabel(content, QStringLiteral("sendUsername"), platform::systemFont(15, true),
                                         QColor(0x33, 0x33, 0x33));
    m_sendUsername->setGeometry(20, 20, 150, 18);
    m_timeymd =
        platform::makeLabel(content, QStringLiteral("timeymd"), platform::systemFont(12), QColor(0x99, 0x99, 0x99));
    m_timeymd->setGeometry(160, 20, 140, 18);
    // The time's label overlaps the name's by 10 pixels; right alignment keeps a short time at the
    // row's right edge.
    m_timeymd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_title = platform::makeLabel(content, QStringLiteral("title"), titleFont(), QColor(0x55, 0x55, 0x55), true);
    // The title starts with no height; fill gives it the measured one.
    m_title->setGeometry(20, 48, kTextWidth, 0);
}

// Measuring and drawing must use this one font, or the row height and the label would disagree.
QFont MyMsgListCell::titleFont() {
    return platform::systemFont(15);
}

int MyMsgListCell::titleHeight(const QString& title) {
    return rowcard::textHeight(title, titleFont(), kTextWidth);
}

int MyMsgListCell::rowHeight(const QString& title) {
    return titleHeight(title) + kRowExtra;
}

void MyMsgListCell::fill(const QString& author, const QString& time, const QString& title) {
    m_sendUsername->setText(author);
    m_timeymd->setText(time);
    m_title->setText(title);
    // Resizing here keeps the label as tall as the text it now holds.
    m_title->setGeometry(20, 48, kTextWidth, titleHeight(title));
}

void MyMsgListCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    fill(QString(), QString(), QString());
}
