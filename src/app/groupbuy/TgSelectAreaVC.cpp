#include "app/groupbuy/TgSelectAreaVC.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/TableViewCell.h"

using platform::IndexPath;
using platform::TableView;

TgSelectAreaVC::TgSelectAreaVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgSelectAreaVC"));
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setRowHeight(44);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

TgSelectAreaVC::~TgSelectAreaVC() {
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

void TgSelectAreaVC::viewDidLoad() {
    m_mylist = {TgArea{QStringLiteral("0"), QStringLiteral("所有区域")}};
    m_mylist += m_list;
    m_table->setDelegate(this);
    m_table->setDataSource(this);
    m_table->reloadData();
}

int TgSelectAreaVC::numberOfRows(TableView*, int) {
    return int(m_mylist.size());
}

platform::TableViewCell* TgSelectAreaVC::cellForRow(TableView* table, const IndexPath& indexPath) {
    const QString cellId = QStringLiteral("Cell");
    platform::TableViewCell* cell = table->dequeueReusableCell(cellId);
    if (!cell)
        cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, cellId);
    cell->textLabel()->setText(m_mylist.at(indexPath.row).name);
    return cell;
}

void TgSelectAreaVC::didSelectRow(TableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_mylist.size())
        return;
    // The deal list pops this picker itself.
    if (m_delegate)
        m_delegate->setSelecArea(m_mylist.at(indexPath.row));
}
