#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "platform/views/ElidedLabel.h"

class QLabel;

namespace platform {

class ImageView;

// One row of a TableView. The table owns its cells and hands cells that scrolled out back to the data
// source through dequeueReusableCell(), so a cell must forget its previous row in prepareForReuse().
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    // Default: one line of text. Subtitle: text with a smaller grey line below. Value1: text on the left,
    // grey detail right-aligned on the same line.
    enum class Style { Default, Subtitle, Value1 };
    enum class Accessory { None, DisclosureIndicator, Checkmark };
    enum class SelectionStyle { None, Default };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = {},
                           QWidget* parent = nullptr);
    ~TableViewCell() override;

    Style style() const { return m_style; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }

    ElidedLabel* textLabel() const { return m_textLabel; }
    QLabel* detailTextLabel() const { return m_detailTextLabel; }
    ImageView* imageView() const { return m_imageView; }
    // Where subclasses put their own controls; it spans the cell less the accessory.
    QWidget* contentView() const { return m_contentView; }

    Accessory accessory() const { return m_accessory; }
    void setAccessory(Accessory accessory);
    // A custom widget in the accessory place (owned; replacing deletes the old one; null removes it).
    QWidget* accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget* view);

    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Shown while a finger rests on the row, before it becomes a tap or a drag.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Drawn behind the content over the whole cell, e.g. a stretched picture (owned; replacing deletes the
    // old one; null removes it).
    QWidget* backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget* view);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    // Called by the table before a scrolled-out cell is handed out again: resets text, detail, image,
    // accessory, selection and highlight. Subclasses reset their own per-row state and call this.
    virtual void prepareForReuse();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Places the built-in labels and image inside contentView(); subclasses may override.
    virtual void layoutContent();

private:
    int accessoryWidth() const;
    void relayout();

    Style m_style;
    QString m_reuseIdentifier;
    QWidget* m_contentView = nullptr;
    ElidedLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    ImageView* m_imageView = nullptr;
    QWidget* m_accessoryView = nullptr;
    QWidget* m_backgroundView = nullptr;
    Accessory m_accessory = Accessory::None;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    bool m_selected = false;
    bool m_highlighted = false;
    QColor m_backgroundColor = Qt::white;
};

} // namespace platform
