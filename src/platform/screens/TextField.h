#pragma once

#include <QLineEdit>
#include <functional>

#include "platform/views/Images.h"

namespace platform {

// A one-line text input with the phone's text-field options. Its continuations stand in for the
// text-field delegate: return key, begin and end of editing.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class ReturnKey { Default, Next, Done, Go, Send, Search };
    enum class Keyboard { Default, Ascii, NumberPad, Email, Phone, Url };

    explicit TextField(QWidget* parent = nullptr);

    // A text filled in by code: unless the user is typing in the field, it shows the text's start, as a
    // phone's field does, not its end.
    void setText(const QString& text);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    ReturnKey returnKeyType() const { return m_returnKey; }
    void setReturnKeyType(ReturnKey key) { m_returnKey = key; }

    // Sets input method hints (and a validator for the number pad: digits only).
    Keyboard keyboardType() const { return m_keyboard; }
    void setKeyboardType(Keyboard keyboard);

    // Password entry: characters are not shown.
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setSecureTextEntry(bool secure);

    // The clear button shows only while the field has the focus.
    void setClearButtonWhileEditing(bool on);

    // A stretchable picture behind the text instead of a frame (an empty name: no frame at all).
    void setBackgroundImage(const QString& imageName, const EdgeInsets& caps = {});

    // Return pressed: true lets the field end editing. Without a handler the field ends editing.
    std::function<bool(TextField*)> onShouldReturn;
    std::function<void(TextField*)> onDidBeginEditing;
    std::function<void(TextField*)> onDidEndEditing;

    // Gives the focus (the keyboard comes up) / takes it away. A field takes the focus by a tap or by this
    // call only (Tab and a window's first activation pass it by). The focus goes to a field of a shown
    // window (offscreen tests: show the window and wait with QTest::qWaitForWindowActive first); on a
    // hidden window Qt only records it, and the field begins editing once the window is shown and active.
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }
    // Between the did-begin and did-end continuations.
    bool isEditing() const { return m_editing; }

    // What the Return key does, as a finger would press it.
    void pressReturn();

    // Tells the input method the return key's kind.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setEditing(bool editing);
    void updateClearButton();

    int m_tag = 0;
    ReturnKey m_returnKey = ReturnKey::Default;
    Keyboard m_keyboard = Keyboard::Default;
    bool m_clearWhileEditing = false;
    QString m_backgroundImage;
    EdgeInsets m_backgroundCaps;
    QPixmap m_backgroundPixmap;
    bool m_editing = false;
};

} // namespace platform
