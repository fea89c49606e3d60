#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace platform {

// The progress HUD: one per window, shown over the key window. It lets touches through, so the
// screen under it stays usable. Success and error texts dismiss themselves after 1.0 second.
class ProgressHud : public QWidget {
    Q_OBJECT
public:
    enum class Look { Spinner, Success, Error };

    // The HUD of the key window (see Window::keyWindow), created on first use. Null when there is no
    // window at all; the static calls then still keep the state.
    static ProgressHud* shared();

    static void show();
    static void dismiss();
    static void showSuccess(const QString& text);
    static void showError(const QString& text);

    // State as a person sees it.
    static bool isShown();
    static QString text();
    static Look look();

    static constexpr int kTextDuration = 1000; // ms

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ProgressHud(QWidget* window);
    static void present(Look look, const QString& text);
    static void sync();
    void render();
    void place();

    int m_spinAngle = 0;
    QTimer* m_spinTimer = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace platform
