#pragma once

#include <QPointer>

#include "core/records/DealRecords.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

namespace tg {
class ImageButton;
}

// The deal detail: one deal from the group-buy server, its description and the way to order it.
class TgDetailVC : public platform::Screen, public platform::TableViewDataSource, public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit TgDetailVC(QWidget* parent = nullptr);
    ~TgDetailVC() override;

    // The deal to show.
    void setTid(const QString& tid) { m_tid = tid; }
    QString tid() const { return m_tid; }

    // The deal as the server sent it; the empty record until a usable reply arrived.
    const TgDealDetail& info() const { return m_info; }
    platform::TableView* table() const { return m_table; }

    void viewDidLoad() override;

    // The buy button of the section header: opens the order form.
    void clickBuyBtn();

    // Table.
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    qreal heightForHeader(platform::TableView* table, int section) override;
    QWidget* viewForHeader(platform::TableView* table, int section) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

    // A deal id the server can be asked about: present and a number above 0.
    static bool isUsableTid(const QString& tid);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void showDeal(const TgDealDetail& deal);
    void showRefusal(const QString& message);

    QString m_tid;
    TgDealDetail m_info;
    bool m_loaded = false; // a usable deal arrived: rows and the buy button are offered
    platform::TableView* m_table = nullptr;
};
