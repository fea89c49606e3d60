#pragma once

#include <QString>

#include "common/PagedList.h"
#include "platform/views/TableViewCell.h"

// The deal filter pickers' table: it fills the picker, its rows are 44 points high and each shows one
// record's name in a plain cell. Declare it as the picker's last member.
class PickerTable : public ScreenTable {
    Q_OBJECT
public:
    explicit PickerTable(platform::Screen* picker);

    // A plain cell "Cell" showing `name`.
    platform::TableViewCell*
    nameCell(const QString& name,
             platform::TableViewCell::Accessory accessory = platform::TableViewCell::Accessory::None) const;
};
