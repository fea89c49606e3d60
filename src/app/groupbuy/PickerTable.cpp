/*
 * Builds the picker's table: the constructor fixes its row height, and nameCell() hands out a
 * reused or new plain cell that shows a record name.
 */
#include "app/groupbuy/PickerTable.h"

#include <QLabel>

#include "platform/views/TableView.h"

PickerTable::PickerTable(platform::Screen* picker)
    : ScreenTable(picker, QStringLiteral("tableView")) {
    table()->setRowHeight(44);
}

platform::TableViewCell* PickerTable::nameCell(const QString& name,
                                               platform::TableViewCell::Accessory accessory) const {
    const QString cellId = QStringLiteral("Cell");
    // A reused cell gets its text and accessory set again, so no earlier row's values stay on it.
    platform::TableViewCell* cell = table()->dequeueReusableCell(cellId);
    if (!cell)
        cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, cellId);
    cell->textLabel()->setText(name);
    cell->setAccessory(accessory);
    return cell;
}
