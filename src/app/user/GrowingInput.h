#pragma once

#include <QTextEdit>
#include <functional>

namespace usercentre {

// A multi-line text input that grows with its text between a least and a most number of lines and scrolls
// inside once it is at its most. Before it changes its height it tells its owner, so a bar around it can
// grow upward. The Return key inserts a line break.
class GrowingInput : public QTextEdit {
public:
    using WillChangeHeight = std::function<void(int newHeight)>;

    explicit GrowingInput(QWidget* parent = nullptr);

    void setMinNumberOfLines(int lines);
    void setMaxNumberOfLines(int lines);
    int minNumberOfLines() const { return m_minLines; }
    int maxNumberOfLines() const { return m_maxLines; }
    void setOnWillChangeHeight(WillChangeHeight handler) { m_willChange = std::move(handler); }
    // Room left and right of the text inside the input.
    void setContentInsets(int left, int right) { setViewportMargins(left, 0, right, 0); }

    // The height for `lines` lines of text.
    int heightForLines(int lines) const;
    // The height the current text asks for, within the line limits.
    int fittingHeight() const;
    // Takes the fitting height now, telling the owner first.
    void refreshHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_minLines = 1;
    int m_maxLines = 3;
    bool m_resizing = false;
    WillChangeHeight m_willChange;
};

} // namespace usercentre
