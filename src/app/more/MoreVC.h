#pragma once

#include <QPointer>
#include <QStringList>

#include "app/account/BaseAccontContainer.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// Root of the "更多" tab: a menu of the account and application functions in two sections (password,
// login or logout, group-buy binding, version check, cache clearing; then the four info pages).
class MoreVC : public platform::Screen, public platform::TableViewDataSource, public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kLogoutSheetTag = 501;
    static constexpr int kBindingSheetTag = 502;

    explicit MoreVC(QWidget* parent = nullptr);
    // The tab bar item the tab frame shows for this screen as a tab's root, also before one is made.
    static platform::TabBarItem tabItem();
    ~MoreVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The nine row titles as the stored login and binding make them now.
    static QStringList menuTitles();
    // The titles the menu was last built with.
    QStringList morelist() const { return m_morelist; }
    platform::TableView* tableView() const { return m_table; }
    // The login container presented last (null once it is gone).
    BaseAccontContainer* loginContainer() const { return m_loginContainer; }

    // Asks the forum server whether a newer version exists; opens its download address when it does.
    void checkNewVersion();

    // The login container's two outcomes.
    void showDidContainer();
    void showCancelContainer();

    int numberOfSections(platform::TableView* table) override;
    int numberOfRows(platform::TableView* table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView* table, const platform::IndexPath& indexPath) override;

private:
    void updateMenu();
    // The back item the pushed screens show, set before every row and sheet action.
    void prepareBackItem();
    void showLogoutSheet();
    void showBindingSheet();
    // A sheet with a destructive confirm button and "取消"; the confirm runs `onConfirm`.
    void showConfirmSheet(const QString& title, const QString& objectName, const QString& confirmText, int tag,
                          void (MoreVC::*onConfirm)());
    void logout();
    void showLoginContainer();
    void openBinding();

    QStringList m_morelist;
    platform::TableView* m_table = nullptr;
    QPointer<BaseAccontContainer> m_loginContainer;
};
