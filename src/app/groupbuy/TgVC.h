#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "app/groupbuy/TgPickerDelegates.h"
#include "common/PagedList.h"
#include "platform/screens/Screen.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/TableView.h"

class QJsonValue;
class QLabel;

// The deal list, the way into group buying: the deals of the current area and category filter, one row
// each, reloaded by a pull. Its bar holds the area button, the category title and the map button.
class TgVC : public platform::Screen, public TgSelectAreaVCDelegate, public TgSelectCatVCDelegate {
    Q_OBJECT
public:
    explicit TgVC(QWidget* parent = nullptr);
    ~TgVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the deals of the current filter, with the login in the form (a pull sends an empty form).
    void getList() { m_list.reload(); }
    // Area button: pushes the area picker with the areas of the last reply.
    void tgMore();
    // Category title: pushes the category picker with the categories of the last reply.
    void clickNavTitleButton();
    // Map button: the deal map with the deals shown now.
    void clickMapButton();
    // A row's buy button: opens the deal by the integer value of its id.
    void gotoTgDetail(qint64 tag);
    // The error banner of a load of the filter that found no deals.
    void showerrors();
    // The banner that tells where the filters are.
    void showtips();

    void setSelecArea(const TgArea& area) override;
    void setSelecCat(const TgCategoryChoice& choice) override;

    // The filter and what the last reply brought.
    QString gid() const { return m_gid; }
    QString sid() const { return m_sid; }
    QString area() const { return m_area; }
    QString areaname() const { return m_areaname; }
    QString catname() const { return m_catname; }
    const QList<TgDeal>& list() const { return m_list.rows(); }
    const QList<TgArea>& arealist() const { return m_arealist; }
    const QList<TgCategory>& catlist() const { return m_catlist; }

    platform::TableView* tableView() const { return m_list.table(); }
    // Its pull-to-refresh and loads.
    PagedListCore* pagedList() { return &m_list; }

private:
    std::optional<portal::Request> request(PagedListCore::Load load);
    QList<TgDeal> takeReply(const QJsonValue& reply);
    void openDeal(const QString& tid);
    void rebuildNavigationBar();
    void showCategoryName();

    QString m_gid = QStringLiteral("0");
    QString m_sid = QStringLiteral("0");
    QString m_area = QStringLiteral("0");
    QString m_areaname;
    QString m_catname;
    QList<TgArea> m_arealist;
    QList<TgCategory> m_catlist;
    QPointer<platform::ElidedLabel> m_t; // the category label of the title view
    // Last: its table goes before the rest of the screen.
    PagedList<TgDeal> m_list;
};
