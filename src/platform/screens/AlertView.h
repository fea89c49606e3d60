#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace platform {

// A centred alert over a dimmed window: optional title, message, an optional text field and buttons in
// the order they were added. It is a non-modal overlay: nothing waits for it. A tapped button closes it,
// runs its action, and the alert deletes itself. It stays inside its window: a text too long for it
// scrolls (by wheel or drag, with no scroll bar) while the buttons stay in view. It takes the keyboard
// while shown: Return taps the default button, Esc the cancel one.
class AlertView : public QWidget {
    Q_OBJECT
public:
    enum class Role { Cancel, Destructive, Plain };
    enum class KeyboardType { Default, NumberPad };

    // An empty title shows no title line.
    AlertView(const QString& title, const QString& message);
    ~AlertView() override;

    // Returns the button's index (its position).
    int addButton(const QString& title, Role role = Role::Plain, std::function<void()> action = {});

    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }

    // Shows it over the key window (or the first visible top-level widget).
    void show();
    bool isShowing() const { return m_showing; }

    // A prompt with one text field, to be given its buttons and shown. With `onReturn`, the Return key
    // runs it with the text and closes the prompt; without, Return taps the default button. Esc cancels.
    static AlertView* prompt(const QString& title, const QString& message, KeyboardType keyboard,
                             std::function<void(const QString& text)> onReturn = {});
    // Builds and shows an alert with no title, the message and the one button "确定".
    static AlertView* alert(const QString& message);

    QLineEdit* textField() const { return m_textField; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttonTitles() const;
    Role buttonRole(int index) const;
    QPushButton* button(int index) const;
    // What Return taps: the one button, else the one plain button beside a cancel button; -1 for none (a
    // menu of several actions picks none by itself). A prompt's Return comes through its field.
    int defaultButtonIndex() const;
    // What Esc taps: the cancel button, else the one button; -1 for none.
    int cancelButtonIndex() const;
    // The scrolling area holding the title and the message.
    QScrollArea* textArea() const { return m_textArea; }

    // What a tap does; false when there is no such button or the alert has closed already.
    bool tapButton(int index);
    bool tapButton(const QString& title);

    // Shown alerts of the window (the overlay host when null), oldest first.
    static QList<AlertView*> visibleAlerts(QWidget* window = nullptr);

Q_SIGNALS:
    void buttonTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the showing state, host and order of every overlay (Window.h).
    template <class T> friend QList<T*> visibleOverlays(QWidget* window);
    struct Button {
        QString title;
        Role role = Role::Plain;
        std::function<void()> action;
        QPushButton* widget = nullptr;
    };

    void relayout();
    void finish();
    bool buttonsSideBySide() const;

    QString m_title;
    QString m_message;
    QScrollArea* m_textArea = nullptr;
    QWidget* m_textContent = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLineEdit* m_textField = nullptr;
    std::function<void(const QString&)> m_onReturn;
    QList<Button> m_buttons;
    QRect m_box;
    int m_buttonsTop = 0;
    int m_tag = 0;
    quint64 m_sequence = 0;
    bool m_showing = false;
    bool m_finished = false;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_focusBefore;
};

} // namespace platform
