#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "platform/views/Images.h"
#include "platform/views/TableViewCell.h"

class QLabel;
class QPropertyAnimation;

// Small view pieces the deal detail, the order form and their neighbours draw with.
namespace tg {

// The light grey behind the group-buy screens' cards.
void setScreenBackground(QWidget* screen);

// A one-point separator across a card (20 to 300) at `y`.
void addLine(QWidget* parent, int y);

// A custom button drawn on a stretchable background picture, with a tag that tells buttons apart.
class ImageButton : public QPushButton {
    Q_OBJECT
public:
    ImageButton(const QString& title, const QString& backgroundName, const platform::EdgeInsets& caps,
                QWidget* parent = nullptr);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QString backgroundName() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    platform::EdgeInsets m_caps;
    QPixmap m_pixmap;
    int m_tag = 0;
};

// Moves a screen's content up while a text field low on it is edited, so that the keyboard (216 high)
// leaves the field in sight, over 0.3 seconds (the animation is named "ResizeForKeyBoard").
class ContentLift : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeyboardHeight = 216;
    static constexpr int kDurationMs = 300;

    // `margin`: how far below the field's top must stay above the keyboard.
    ContentLift(QWidget* content, int margin);

    // The whole points to lift for a field at `fieldY` on a view `viewHeight` high; 0 when it fits.
    static int liftFor(int fieldY, int margin, int viewHeight);

    // Lifts for the field when it needs it; lower() moves the content back.
    void raiseFor(const QWidget* field, int viewHeight);
    void lower();
    // The lift the content is at, or moving to.
    int lift() const { return m_lift; }

private:
    void moveTo(int lift);

    QWidget* m_content;
    int m_margin;
    int m_lift = 0;
    QPropertyAnimation* m_animation;
};

} // namespace tg

// A row of the deal detail. A reused cell drops everything of its previous row before it shows the next.
class TgDetailCell : public platform::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("TgDetailCell");
    static constexpr int kLinkRowHeight = 60;
    static constexpr int kHintRowHeight = 60;

    explicit TgDetailCell(QWidget* parent = nullptr);

    // Row 0: end date, buyers so far and the notice below a line.
    void showTimeAndSales(const QString& endDate, const QString& nowNumber, const QString& notice);
    // Row 1: the way to the description page.
    void showDescriptionLink();
    // Row 2: how to pay.
    void showPaymentHint();

    // Height of row 0: the notice wrapped at 280 in the 15-point font, plus 70.
    static int timeAndSalesHeight(const QString& notice);

    // The current row's own views (null while the cell shows nothing).
    QWidget* rowContent() const { return m_row; }

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* beginRow(const QString& name);

    QWidget* m_row = nullptr;
};
