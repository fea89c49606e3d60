#pragma once

#include <QList>

#include "app/groupbuy/PickerTable.h"
#include "app/groupbuy/TgPickerDelegates.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// The category picker: "所有分类" followed by the categories of the deal list's last reply. Row 0
// reports "all" at once; any other row opens the sub-category picker of that category, whose answer
// completes the choice reported to the delegate.
class TgSelectCatVC : public platform::Screen,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public TgSelectSubCatVCDelegate {
    Q_OBJECT
public:
    explicit TgSelectCatVC(QWidget* parent = nullptr);
    ~TgSelectCatVC() override;

    void setList(const QList<TgCategory>& list) { m_list = list; }
    void setDelegate(TgSelectCatVCDelegate* delegate) { m_delegate = DelegateRef<TgSelectCatVCDelegate>(delegate); }

    void viewDidLoad() override;

    // Pops the sub-category picker and reports the completed choice.
    void setSelecSubCat(const TgCategory& subCategory) override;

    const QList<TgCategory>& mylist() const { return m_mylist; }
    // The choice being built.
    const TgCategoryChoice& cats() const { return m_cats; }
    platform::TableView* tableView() const { return m_table.table(); }

    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

private:
    QList<TgCategory> m_list;
    QList<TgCategory> m_mylist;
    TgCategoryChoice m_cats;
    DelegateRef<TgSelectCatVCDelegate> m_delegate;
    // Last: its table goes before the rest of the screen.
    PickerTable m_table;
};
