#pragma once

#include <QList>

#include "app/groupbuy/PickerTable.h"
#include "app/groupbuy/TgPickerDelegates.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// The area picker: "所有区域" followed by the areas of the deal list's last reply. A tap reports the
// area to the delegate, which pops the picker.
class TgSelectAreaVC : public platform::Screen,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit TgSelectAreaVC(QWidget* parent = nullptr);
    ~TgSelectAreaVC() override;

    void setList(const QList<TgArea>& list) { m_list = list; }
    void setDelegate(TgSelectAreaVCDelegate* delegate) { m_delegate = DelegateRef<TgSelectAreaVCDelegate>(delegate); }

    void viewDidLoad() override;

    // The rows: the "all areas" record, then the list.
    const QList<TgArea>& mylist() const { return m_mylist; }
    platform::TableView* tableView() const { return m_table.table(); }

    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

private:
    QList<TgArea> m_list;
    QList<TgArea> m_mylist;
    DelegateRef<TgSelectAreaVCDelegate> m_delegate;
    // Last: its table goes before the rest of the screen.
    PickerTable m_table;
};
