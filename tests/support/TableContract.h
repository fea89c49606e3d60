#pragma once

#include <QStringList>

namespace platform {
class TableView;
} // namespace platform

// What every table's data source and delegate owe the table: row counts that are not negative and agree
// with what the table shows, a cell for every row of every section, heights above zero, and a cell object
// of its own for each row on screen (no cell handed out again while it shows).
namespace tablecontract {

// One line for each broken promise, empty when the table keeps the contract. Scrolls every row into view
// to have its cell made, then puts the offset back.
QStringList violations(platform::TableView* table);

} // namespace tablecontract
