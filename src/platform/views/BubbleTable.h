#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include "platform/views/TableView.h"

namespace platform {

class BubbleTable;

// Which side a chat bubble stands on: mine on the right, the other member's on the left.
enum class BubbleSide { Mine, SomeoneElse };

// One message of a chat: its text, when it was sent and who sent it.
struct BubbleData {
    QString text;
    QDateTime date;
    BubbleSide side = BubbleSide::SomeoneElse;
    // Drawn beside the bubble while the table shows avatars; a placeholder face when null.
    QImage avatar;
};

// The "someone is typing" bubble at the end of the conversation.
enum class TypingBubble { Nobody, Me, SomeoneElse };

// A row of the chat table: a date header, a message bubble or the typing bubble.
struct BubbleRow {
    enum class Kind { DateHeader, Bubble, Typing };
    Kind kind = Kind::Bubble;
    // The message a bubble row shows, or the one a date header stands before; -1 for the typing bubble.
    int message = -1;
    // The date a header shows.
    QDateTime date;
    BubbleSide side = BubbleSide::SomeoneElse;

    friend bool operator==(const BubbleRow&, const BubbleRow&) = default;
};

// The rows for messages in the order given: a date header before the first message and before every
// message sent more than `snapIntervalSeconds` after the one before it, then one bubble per message, then
// the typing bubble unless nobody types.
QList<BubbleRow> bubbleRows(const QList<BubbleData>& messages, qint64 snapIntervalSeconds, TypingBubble typing);

// What a chat table shows. Not owned by the table.
class BubbleTableDataSource : public ViewClient {
public:
    virtual ~BubbleTableDataSource() = default;
    virtual int rowsForBubbleTable(BubbleTable* table) = 0;
    virtual BubbleData bubbleTableViewDataForRow(BubbleTable* table, int row) = 0;
};

// A chat: message bubbles on either side with date headers and a typing bubble, scrolling like a table.
// Its rows are a pure function of the messages (bubbleRows()); reloadData() asks the data source again.
class BubbleTable : public QWidget, private TableViewDataSource, private TableViewDelegate {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultSnapInterval = 120;
    // Widest a bubble's text may wrap.
    static constexpr int kTextWidth = 200;
    static constexpr int kHeaderHeight = 30;
    static constexpr int kTypingHeight = 44;
    static constexpr int kAvatarSize = 40;

    explicit BubbleTable(QWidget* parent = nullptr);
    ~BubbleTable() override;

    // Null detaches: the table then shows no rows.
    void setBubbleDataSource(BubbleTableDataSource* dataSource);
    BubbleTableDataSource* bubbleDataSource() const { return m_dataSource; }

    qint64 snapInterval() const { return m_snapInterval; }
    void setSnapInterval(qint64 seconds) { m_snapInterval = seconds; }
    bool showAvatars() const { return m_showAvatars; }
    void setShowAvatars(bool show) { m_showAvatars = show; }
    TypingBubble typingBubble() const { return m_typing; }
    void setTypingBubble(TypingBubble typing) { m_typing = typing; }

    // Reads every message from the data source again and rebuilds the rows.
    void reloadData();

    const QList<BubbleData>& messages() const { return m_messages; }
    const QList<BubbleRow>& rows() const { return m_rows; }

    TableView* tableView() const { return m_table; }
    qreal contentOffset() const { return m_table->contentOffset(); }
    void setContentOffset(qreal y) { m_table->setContentOffset(y); }
    void scrollToBottom(bool animated) { m_table->scrollToBottom(animated); }

    static QFont textFont();
    // A date header's text: "yyyy-MM-dd HH:mm" in local time.
    static QString headerText(const QDateTime& date);
    // Height of a message's row.
    static int bubbleRowHeight(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int numberOfRows(TableView* table, int section) override;
    TableViewCell* cellForRow(TableView* table, const IndexPath& indexPath) override;
    qreal heightForRow(TableView* table, const IndexPath& indexPath) override;

    TableView* m_table = nullptr;
    BubbleTableDataSource* m_dataSource = nullptr;
    qint64 m_snapInterval = kDefaultSnapInterval;
    bool m_showAvatars = true;
    TypingBubble m_typing = TypingBubble::Nobody;
    QList<BubbleData> m_messages;
    QList<BubbleRow> m_rows;
};

} // namespace platform
