#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "platform/screens/TextField.h"
#include "platform/views/Images.h"

class QTextEdit;

namespace platform {

// A multi-line text input that grows with its text between a least and a most number of lines and
// scrolls its text beyond that. It tells its owner the new height before it takes it, so the owner can
// move what surrounds it. Return inserts a line break; the text is plain.
class GrowingTextView : public QWidget {
    Q_OBJECT
public:
    // Space the text keeps from the top and bottom edges inside the input, as a phone's text view keeps.
    static constexpr int kTextPadding = 8;

    explicit GrowingTextView(QWidget* parent = nullptr);

    int minNumberOfLines() const { return m_minLines; }
    void setMinNumberOfLines(int lines);
    int maxNumberOfLines() const { return m_maxLines; }
    void setMaxNumberOfLines(int lines);

    // Space between the edges and the text, on top of the text padding.
    EdgeInsets contentInset() const { return m_inset; }
    void setContentInset(const EdgeInsets& inset);

    QString text() const;
    void setText(const QString& text);

    // What the Return key is labelled on a phone keyboard; Return always inserts a line break here.
    TextField::ReturnKey returnKeyType() const { return m_returnKey; }
    void setReturnKeyType(TextField::ReturnKey key) { m_returnKey = key; }

    QTextEdit* internalTextView() const { return m_editor; }

    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    // The height of `lines` lines of text with the padding and insets.
    int heightForLines(int lines) const;
    // The height the text asks for, kept between the least and the most lines.
    int measuredHeight() const;

    // Called with the new height just before the input takes it.
    std::function<void(GrowingTextView* view, int height)> onWillChangeHeight;
    // Called after every change of the text.
    std::function<void(GrowingTextView* view)> onDidChange;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutEditor();
    void refreshHeight();
    int contentHeight() const;

    QTextEdit* m_editor = nullptr;
    int m_minLines = 1;
    int m_maxLines = 3;
    EdgeInsets m_inset;
    TextField::ReturnKey m_returnKey = TextField::ReturnKey::Default;
    bool m_refreshing = false;
};

} // namespace platform
