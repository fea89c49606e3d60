#pragma once

#include <QList>
#include <QString>

#include "app/groupbuy/PickerTable.h"
#include "app/groupbuy/TgPickerDelegates.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

class QJsonValue;

// The sub-category picker of one category: loads its sub-categories and reports the one tapped. A
// category without sub-categories is reported at once as the whole category ({id "0", name "0"}).
class TgSelectSubCatVC : public platform::Screen,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit TgSelectSubCatVC(QWidget* parent = nullptr);
    ~TgSelectSubCatVC() override;

    void setCatid(const QString& catid) { m_catid = catid; }
    QString catid() const { return m_catid; }
    void setDelegate(TgSelectSubCatVCDelegate* delegate) {
        m_delegate = DelegateRef<TgSelectSubCatVCDelegate>(delegate);
    }

    void viewDidLoad() override;

    // Loads the sub-categories of the category.
    void getList();

    const QList<TgCategory>& list() const { return m_list; }
    platform::TableView* tableView() const { return m_table.table(); }

    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

private:
    // Still on its navigation stack: a reply that comes after the user went back reports nothing.
    bool isOnStack() const;
    void takeReply(const QJsonValue& reply);
    void report(const TgCategory& subCategory);

    QString m_catid;
    QList<TgCategory> m_list;
    DelegateRef<TgSelectSubCatVCDelegate> m_delegate;
    // Last: its table goes before the rest of the screen.
    PickerTable m_table;
};
