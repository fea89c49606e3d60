#pragma once

#include <QList>
#include <QPointer>

#include "platform/screens/Screen.h"
#include "platform/views/PagedScrollView.h"

// The first-run slides: three pictures to swipe through; a tap on the third stores that they were seen
// and returns to the home screen.
class HomePPTVC : public platform::Screen {
    Q_OBJECT
public:
    static constexpr int kPages = 3;

    explicit HomePPTVC(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Builds the paged slides.
    void showPic();
    // A tap on slide `tag`; the last one ends the slides.
    void buttonPicPressed(int tag);

    platform::PagedScrollView* scrollView() const { return m_scrollView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPages();
    // Gives the pages in view their picture: only the first is decoded before the first frame.
    void loadPicturesInView();

    QPointer<platform::PagedScrollView> m_scrollView;
    QList<QWidget*> m_pages;
};
