#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include "platform/screens/Screen.h"
#include "platform/views/BubbleTable.h"

class QAbstractButton;

namespace platform {
class GrowingTextView;
class KeyboardRider;
} // namespace platform

// One conversation of private messages: the messages the server had when it opened, as chat bubbles,
// and an input bar whose growing text input and "发送" button send a new message to the other member.
class MyMsgDetailVC : public platform::Screen, public platform::BubbleTableDataSource {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 40;
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 6;
    // What the table shows of the conversation when it appears.
    static constexpr qreal kAppearOffset = 2080;

    explicit MyMsgDetailVC(QWidget* parent = nullptr);
    ~MyMsgDetailVC() override;

    // Inputs, set before the push: the conversation ("0" for one not yet started) and the other member.
    void setPlid(const QString& plid) { m_plid = plid; }
    void setFrienduid(const QString& frienduid) { m_frienduid = frienduid; }
    QString plid() const { return m_plid; }
    QString frienduid() const { return m_frienduid; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the conversation ("readnotic"), once, when the view has loaded.
    void getMsg();
    // The "发送" button: checks, then "sendnotic".
    void sayPressed();
    // A plain alert: no title, the message and "确定".
    void alert(const QString& message);

    // The text input is about to change its height: the bar grows upward, its bottom edge stays.
    void growingTextViewWillChangeHeight(int height);

    // BubbleTableDataSource.
    int rowsForBubbleTable(platform::BubbleTable* table) override;
    platform::BubbleData bubbleTableViewDataForRow(platform::BubbleTable* table, int row) override;

    // State and views.
    const QJsonArray& list() const { return m_list; }
    const QList<platform::BubbleData>& bubbleData() const { return m_bubbleData; }
    platform::BubbleTable* bubbleTable() const { return m_bubbleTable; }
    QWidget* containerView() const { return m_containerView; }
    platform::GrowingTextView* textView() const { return m_textView; }
    QAbstractButton* sendButton() const { return m_sendButton; }
    // The height the input bar takes from the bottom: the keyboard's while the bar rides on it.
    int keyboardHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildInputBar();
    void layoutTable();
    void appendBubble(const QString& text, const QDateTime& date, platform::BubbleSide side);
    void setSending(bool sending);
    // A message the server took: its bubble, and the input emptied.
    void showSent(const QString& text);

    QString m_plid;
    QString m_frienduid;
    QJsonArray m_list;
    QList<platform::BubbleData> m_bubbleData;
    bool m_sending = false;
    // Bumped when the login ends, so that a load sent before it is dropped.
    quint64 m_loadGeneration = 0;

    platform::BubbleTable* m_bubbleTable = nullptr;
    QWidget* m_containerView = nullptr;
    platform::GrowingTextView* m_textView = nullptr;
    QAbstractButton* m_sendButton = nullptr;
    platform::KeyboardRider* m_rider = nullptr;
};
