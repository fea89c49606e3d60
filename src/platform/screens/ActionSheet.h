#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace platform {

// A sheet of buttons rising from the bottom of the window over a dimmed screen. Indices are the order of
// addButton; the cancel button is drawn last, apart from the others. A tapped button closes the sheet,
// runs the continuation with its index, and the sheet deletes itself.
class ActionSheet : public QWidget {
    Q_OBJECT
public:
    explicit ActionSheet(const QString& title = {});
    ~ActionSheet() override;

    QString title() const { return m_title; }
    int addButton(const QString& title);
    QStringList buttonTitles() const { return m_titles; }

    void setCancelButtonIndex(int index) { m_cancelIndex = index; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setDestructiveButtonIndex(int index) { m_destructiveIndex = index; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }

    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }

    void setOnButtonClicked(std::function<void(int index)> handler) { m_onClicked = std::move(handler); }

    // Shows it at the bottom of `window` (the key window, or the first visible top-level widget, when null).
    void show(QWidget* window = nullptr);
    bool isShowing() const { return m_showing; }
    QPushButton* button(int index) const;

    // What a tap does; false when there is no such button or the sheet has closed already.
    bool tapButton(int index);
    bool tapButton(const QString& title);

    // Shown sheets of the window (the overlay host when null), oldest first.
    static QList<ActionSheet*> visibleSheets(QWidget* window = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Reads the showing state, host and order of every overlay (Window.h).
    template <class T> friend QList<T*> visibleOverlays(QWidget* window);
    void build();
    void relayout(qreal progress);

    QString m_title;
    QStringList m_titles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    int m_tag = 0;
    std::function<void(int)> m_onClicked;
    QLabel* m_titleLabel = nullptr;
    QList<QPushButton*> m_buttons;
    QRect m_panel;
    QRect m_cancelPanel;
    qreal m_progress = 1.0;
    quint64 m_sequence = 0;
    bool m_showing = false;
    bool m_finished = false;
    QPointer<QWidget> m_host;
};

} // namespace platform
