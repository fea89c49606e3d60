#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/forum/ReaderRows.h"
#include "platform/views/Images.h"
#include "platform/views/PreparedTextLabel.h"
#include "platform/views/TableViewCell.h"

namespace platform {
class ImageView;
}

// One reply of a thread reader: avatar, author, time, floor number, the post text and its picture.
// The layout is fixed except for the text and the picture, which follow the text's measured height.
class ThreadDetailCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("ThreadDetailCell");
    // Left edge of the author, the text and the picture.
    static constexpr int kContentX = 58;
    static constexpr int kTextTop = 52;
    static constexpr int kTextWidth = 230;
    static constexpr int kPictureGap = 10;
    static constexpr int kPictureSide = 230;

    explicit ThreadDetailCell(QWidget* parent = nullptr);
    ~ThreadDetailCell() override;

    // Fills the cell for reply row `row`, which shows `post` (list element row + 1); measures its text.
    void configure(const Post& post, ReaderVariant variant, int row);
    // The same with the post's texts decoded and its shown text measured at `shownHeight`.
    void configure(const Post& post, int shownHeight, ReaderVariant variant, int row);

    platform::ImageView* avtar() const { return m_avtar; }
    QLabel* repostuser() const { return m_repostuser; }
    QLabel* reposttime() const { return m_reposttime; }
    QLabel* repostcont() const { return m_repostcont; }
    platform::ImageView* repostpic() const { return m_repostpic; }
    QPushButton* showUserinfo() const { return m_showUserinfo; }
    QLabel* repostnumber() const { return m_repostnumber; }
    // The transparent button over the picture (forum rows with a picture only), else null.
    QPushButton* photoButton() const { return m_photoButton; }

    // Forgets the previous row, its picture button included.
    void prepareForReuse() override;

Q_SIGNALS:
    // The author was tapped: the list index of the post (row + 1).
    void userTapped(int listIndex);
    // The picture was tapped: the row.
    void photoTapped(int row);

protected:
    void layoutContent() override;

private:
    void removePhotoButton();

    platform::ImageView* m_avtar = nullptr;
    QLabel* m_repostuser = nullptr;
    QLabel* m_reposttime = nullptr;
    QLabel* m_repostcont = nullptr;
    platform::ImageView* m_repostpic = nullptr;
    QPushButton* m_showUserinfo = nullptr;
    QLabel* m_repostnumber = nullptr;
    QPointer<QPushButton> m_photoButton;
};
