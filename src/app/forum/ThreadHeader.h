#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/records/Post.h"
#include "platform/views/ImageView.h"

// The table header of the thread reader: the thread's first post with its title, author and time, picture,
// body and view and reply counts. Built anew for every first load and reload; the table owns it.
class ThreadHeader : public QWidget {
    Q_OBJECT
public:
    enum class Layout {
        Forum,   // grey author bar with the avatar; author and picture can be tapped
        News,    // title in white on a box of a random colour
        Rebuilt, // the forum look after a reply: nothing to tap, the body shown as the server keeps it
    };

    // What the header's tap targets do (the reader opens the author's page and the photo browser).
    struct Actions {
        std::function<void()> author;
        std::function<void()> pictures;
    };

    static constexpr int kWidth = 320;
    static constexpr int kTextWidth = 280;
    static constexpr int kPictureSide = 280;

    static ThreadHeader* build(const Post& post, Layout layout, Actions actions = {}, QWidget* parent = nullptr);

    Layout layout() const { return m_layout; }
    // H: where the background ends; the view is 8 points taller.
    int contentHeight() const { return m_contentHeight; }

    // The views a build makes; null where the layout has none.
    QWidget* headbar() const { return m_headbar; }
    platform::ImageView* avtar() const { return m_avtar; }
    QLabel* postuser() const { return m_postuser; }
    QLabel* posttime() const { return m_posttime; }
    QLabel* threadtitle() const { return m_threadtitle; }
    QWidget* titleBox() const { return m_titleBox; }
    platform::ImageView* homepic() const { return m_homepic; }
    QLabel* threadcont() const { return m_threadcont; }
    QWidget* footerbar() const { return m_footerbar; }
    QLabel* viewnum() const { return m_viewnum; }
    QLabel* realpynum() const { return m_realpynum; }
    QAbstractButton* authorButton() const { return m_authorButton; }
    QAbstractButton* pictureButton() const { return m_pictureButton; }

    // The measures and texts a build uses.
    static QFont titleFont(Layout layout);
    static QFont bodyFont();
    static int titleHeight(const Post& post, Layout layout);
    static int bodyHeight(const Post& post, Layout layout);
    // 286 with a picture, else 0.
    static int pictureHeight(const Post& post);
    static int heightFor(const Post& post, Layout layout);
    // What a layout adds to the title, body and picture heights.
    static int fixedHeight(Layout layout);
    static QString bodyText(const Post& post, Layout layout);

    // The news title box's colour from three random numbers.
    static QColor titleBoxColour(quint32 r1, quint32 r2, quint32 r3);
    // Where the news box's random numbers come from; a null source restores the system's generator.
    using RandomSource = std::function<quint32()>;
    static void setRandomSource(RandomSource source);

private:
    ThreadHeader(Layout layout, QWidget* parent);
    void buildForum(const Post& post, const Actions& actions, int t, const QString& body, int b);
    void buildNews(const Post& post, const Actions& actions, int t, const QString& body, int b);
    // The picture at `pictureTop`, the body at `bodyTop`, the counts bar and the picture button.
    void buildLower(const Post& post, const Actions& actions, int pictureTop, int bodyTop, const QString& body, int b);

    Layout m_layout;
    int m_contentHeight = 0;
    QPointer<QWidget> m_headbar;
    QPointer<platform::ImageView> m_avtar;
    QPointer<QLabel> m_postuser;
    QPointer<QLabel> m_posttime;
    QPointer<QLabel> m_threadtitle;
    QPointer<QWidget> m_titleBox;
    QPointer<platform::ImageView> m_homepic;
    QPointer<QLabel> m_threadcont;
    QPointer<QWidget> m_footerbar;
    QPointer<QLabel> m_viewnum;
    QPointer<QLabel> m_realpynum;
    QPointer<QAbstractButton> m_authorButton;
    QPointer<QAbstractButton> m_pictureButton;
};
