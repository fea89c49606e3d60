#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace platform {

class TableView;

// A pull-to-refresh control on top of a table: dragging the content down past the top by more than
// the trigger distance and letting go starts a refresh; endRefreshing() returns it to rest.
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    enum class State { Normal, Pulling, Loading };
    Q_ENUM(State)

    static constexpr int kTriggerDistance = 65;

    explicit PullToRefresh(TableView* table);

    void setOnRefresh(std::function<void()> onRefresh) { m_onRefresh = std::move(onRefresh); }

    // Programmatic trigger: enters Loading and runs the refresh continuation.
    void beginRefreshing();
    // Back to Normal; the table scrolls back to its top.
    void endRefreshing();

    State state() const { return m_state; }
    bool isRefreshing() const { return m_state == State::Loading; }

    void setBodyColor(const QColor& color);
    void setSkinColor(const QColor& color);
    QColor bodyColor() const { return m_bodyColor; }
    QColor skinColor() const { return m_skinColor; }

Q_SIGNALS:
    void stateChanged(platform::PullToRefresh::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tableScrolled();
    void tableReleased();
    void setState(State state);
    void startLoading();
    void place();
    // How far the content top is below the top of the table, in points.
    qreal pulledDistance() const;
    void paintDrop(QPainter& painter, qreal pulled);
    void paintSpinner(QPainter& painter, qreal pulled);

    QPointer<TableView> m_table;
    const QObject* m_watchedTable = nullptr;
    State m_state = State::Normal;
    std::function<void()> m_onRefresh;
    QColor m_bodyColor;
    QColor m_skinColor;
    QTimer m_spinTimer;
    int m_spinStep = 0;
};

} // namespace platform
