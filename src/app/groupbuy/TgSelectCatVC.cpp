/*
 * Lets the member choose a category, then a sub-category through a pushed TgSelectSubCatVC.
 * viewDidLoad resets the choice and builds the rows, with "所有分类" first. Row 0 reports
 * allCategories straight away. Any other row stores its category in m_cats and pushes the
 * sub-picker, whose answer comes back through setSelecSubCat to complete m_cats and report it.
 */
#include "app/groupbuy/TgSelectCatVC.h"

#include <QLabel>

#include "app/groupbuy/TgSelectSubCatVC.h"
#include "platform/screens/NavigationController.h"
#include "platform/services/Log.h"
#include "platform/views/TableViewCell.h"

using platform::IndexPath;
using platform::TableView;

namespace {
// Uses QDebug streaming into a string so lists and choices can go into plain log lines.
QString describe(const QList<TgCategory>& list) {
    QString text;
    QDebug(&text).noquote() << list;
    return text;
}

QString describe(const TgCategoryChoice& choice) {
    QString text;
    QDebug(&text).noquote() << choice;
    return text;
}
} // namespace

TgSelectCatVC::TgSelectCatVC(QWidget* parent)
    : Screen(parent)
    , m_table(this) {
    setObjectName(QStringLiteral("TgSelectCatVC"));
}

TgSelectCatVC::~TgSelectCatVC() = default;

void TgSelectCatVC::viewDidLoad() {
    // The choice is reset so a reload does not carry over an earlier pick.
    m_cats = {};
    m_mylist = {TgCategory{QStringLiteral("0"), QStringLiteral("所有分类")}};
    m_mylist += m_list;
    platform::log::line(QStringLiteral("list:%1,mylist:%2").arg(describe(m_list), describe(m_mylist)));
    m_table.attach(this, this);
    m_table.table()->reloadData();
}

int TgSelectCatVC::numberOfRows(TableView*, int) {
    return int(m_mylist.size());
}

platform::TableViewCell* TgSelectCatVC::cellForRow(TableView*, const IndexPath& indexPath) {
    return m_table.nameCell(m_mylist.at(indexPath.row).name, platform::TableViewCell::Accessory::DisclosureIndicator);
}

void TgSelectCatVC::didSelectRow(TableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_mylist.size())
        return;
    if (indexPath.row == 0) {
        // "All categories" needs no sub-category; the deal list pops this picker.
        m_cats = TgCategoryChoice::allCategories();
        if (m_delegate)
            m_delegate->setSelecCat(m_cats);
        return;
    }
    const TgCategory& category = m_mylist.at(indexPath.row);
    m_cats.category = category;
    // Once pushed, the navigation stack holds the sub-picker. Without a stack it is deleted here.
    auto* sub = new TgSelectSubCatVC;
    sub->setCatid(category.id);
    sub->setTitle(category.name);
    sub->setDelegate(this);
    sub->setHidesBottomBarWhenPushed(true);
    if (platform::NavigationController* stack = navigationController())
        stack->push(sub, false);
    else
        delete sub;
}

void TgSelectCatVC::setSelecSubCat(const TgCategory& subCategory) {
    // Only what lies above this picker goes: the sub-category picker.
    if (platform::NavigationController* stack = navigationController())
        stack->popTo(this, false);
    m_cats.subCategory = subCategory;
    // The whole category is named after the category.
    if (m_cats.subCategory.name == QLatin1String("0"))
        m_cats.subCategory.name = m_cats.category.name;
    // The local copy is what gets reported and logged, so nothing reads m_cats after the delegate,
    // which may remove this picker, has run.
    const TgCategoryChoice choice = m_cats;
    if (m_delegate)
        m_delegate->setSelecCat(choice);
    platform::log::line(QStringLiteral("testL:%1").arg(describe(choice)));
}
