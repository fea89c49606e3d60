#pragma once

#include <QWidget>
#include <memory>

#include "platform/views/ElidedLabel.h"

namespace platform {

// A word-wrapped plain-text label that lays its text out once per text, font and size and paints that
// layout, where a QLabel lays the text out again on every paint. It wraps and places the lines exactly as
// a QLabel with the same font, alignment and size would; a text its height does not hold ends in "…" as
// an ElidedLabel's does.
class PreparedTextLabel : public ElidedLabel {
    Q_OBJECT
public:
    explicit PreparedTextLabel(QWidget* parent = nullptr);
    ~PreparedTextLabel() override;

    // How many times the text was laid out (a changed text, font or size lays it out again).
    int layoutCount() const { return m_layoutCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
    int m_layoutCount = 0;
};

} // namespace platform
