#pragma once

#include <QString>

#include "core/records/NewsItem.h"
#include "platform/views/TableViewCell.h"

class QLabel;

namespace platform {
class ImageView;
}

// A news row: the picture on the left, the title and the summary beside it. Reused under "ThreadCell".
class NewsCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("ThreadCell");

    explicit NewsCell(QWidget* parent = nullptr);
    ~NewsCell() override;

    void fill(const NewsItem& item);

    QWidget* header() const { return m_header; }
    QLabel* title() const { return m_title; }
    QLabel* author() const { return m_author; }
    QLabel* time() const { return m_time; }
    QLabel* cont() const { return m_cont; }
    platform::ImageView* line() const { return m_line; }
    QLabel* more() const { return m_more; }
    platform::ImageView* pic() const { return m_pic; }

protected:
    // The parts are placed by the constructor and fill(), not by the plain cell's layout.
    void layoutContent() override {}

private:
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_author = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_cont = nullptr;
    platform::ImageView* m_line = nullptr;
    QLabel* m_more = nullptr;
    platform::ImageView* m_pic = nullptr;
};
