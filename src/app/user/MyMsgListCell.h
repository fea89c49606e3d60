#pragma once

#include <QFont>

#include "platform/views/TableViewCell.h"

class QLabel;

// A conversation in the message list: the other member's name, the time and the last message's text.
class MyMsgListCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("MyMsgListCell");
    static constexpr int kTextWidth = 280;
    static constexpr int kRowExtra = 67;

    explicit MyMsgListCell(QWidget* parent = nullptr);

    // The text's font, in which its height is measured.
    static QFont titleFont();
    // Height of the text wrapped as its label wraps it, kept to a row's lines.
    static int titleHeight(const QString& title);
    // The measured text height plus 67.
    static int rowHeight(const QString& title);

    void fill(const QString& author, const QString& time, const QString& title);

    QLabel* sendUsername() const { return m_sendUsername; }
    QLabel* title() const { return m_title; }
    QLabel* timeymd() const { return m_timeymd; }

    void prepareForReuse() override;

protected:
    void layoutContent() override {}

private:
    QLabel* m_sendUsername = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_timeymd = nullptr;
};
