/*
 * Lists the areas passed to setList behind a leading "所有区域" row and reports the tapped row to the
 * delegate. The rows are rebuilt on each viewDidLoad, so setList must come before that.
 */
#include "app/groupbuy/TgSelectAreaVC.h"

#include <QLabel>

#include "platform/views/TableViewCell.h"

using platform::IndexPath;
using platform::TableView;

TgSelectAreaVC::TgSelectAreaVC(QWidget* parent)
    : Screen(parent)
    , m_table(this) {
    setObjectName(QStringLiteral("TgSelectAreaVC"));
}

TgSelectAreaVC::~TgSelectAreaVC() = default;

void TgSelectAreaVC::viewDidLoad() {
    // The record with id "0" goes first, so row n maps to m_list[n - 1].
    m_mylist = {TgArea{QStringLiteral("0"), QStringLiteral("所有区域")}};
    m_mylist += m_list;
    m_table.attach(this, this);
    m_table.table()->reloadData();
}

int TgSelectAreaVC::numberOfRows(TableView*, int) {
    return int(m_mylist.size());
}

platform::TableViewCell* TgSelectAreaVC::cellForRow(TableView*, const IndexPath& indexPath) {
    return m_table.nameCell(m_mylist.at(indexPath.row).name);
}

void TgSelectAreaVC::didSelectRow(TableView*, const IndexPath& indexPath) {
    // A row outside the list is ignored, not reported.
    if (indexPath.row < 0 || indexPath.row >= m_mylist.size())
        return;
    // The deal list pops this picker itself.
    if (m_delegate)
        m_delegate->setSelecArea(m_mylist.at(indexPath.row));
}
