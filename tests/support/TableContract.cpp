/*
 * Checks a table against its data source and delegate in two passes. The first compares the
 * section and row counts with what the table shows, asking each section twice. Only when the
 * counts hold does the second pass check every row's height and cell. It scrolls each row into
 * view, runs pending events so the table makes its cells, and checks the cells on screen for
 * sharing and for being filed under their own row. The offset is put back at the end, and repeated
 * lines are dropped.
 */
#include "TableContract.h"

#include <QCoreApplication>
#include <QHash>

#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

namespace tablecontract {

namespace {

QString rowName(const platform::IndexPath& path) {
    return QStringLiteral("row %1 of section %2").arg(path.row).arg(path.section);
}

// The cells on screen: one each, each showing the row the table files it under.
void checkShownCells(platform::TableView* table, QStringList& found) {
    QHash<const platform::TableViewCell*, platform::IndexPath> owners;
    for (const platform::IndexPath& path : table->indexPathsForVisibleRows()) {
        const platform::TableViewCell* cell = table->cellForRow(path);
        if (!cell)
            continue;
        // A cell already met under another visible row means one object is shown in two places.
        if (owners.contains(cell))
            found << QStringLiteral("%1 and %2 show the same cell").arg(rowName(owners.value(cell)), rowName(path));
        else
            owners.insert(cell, path);
        // indexPathForCell must map a cell back to the row it was found at.
        if (table->indexPathForCell(cell) != path)
            found << QStringLiteral("the cell of %1 is filed under another row").arg(rowName(path));
    }
}

} // namespace

QStringList violations(platform::TableView* table) {
    QStringList found;
    if (!table)
        return {QStringLiteral("no table")};
    platform::TableViewDataSource* source = table->dataSource();
    if (!source)
        return {QStringLiteral("the table has no data source")};
    platform::TableViewDelegate* delegate = table->delegate();

    const int sections = source->numberOfSections(table);
    // A negative count is reported, and qMax in the loop below then treats it as zero sections.
    if (sections < 0)
        found << QStringLiteral("%1 sections").arg(sections);
    if (sections != table->numberOfSections())
        found << QStringLiteral("the data source says %1 sections, the table shows %2")
                     .arg(sections)
                     .arg(table->numberOfSections());
    QList<platform::IndexPath> paths;
    for (int section = 0; section < qMax(0, sections); ++section) {
        const int rows = source->numberOfRows(table, section);
        if (rows < 0)
            found << QStringLiteral("%1 rows in section %2").arg(rows).arg(section);
        // Asked a second time to catch a count that changes from one call to the next.
        if (source->numberOfRows(table, section) != rows)
            found << QStringLiteral("section %1 answers a different row count when asked again").arg(section);
        if (rows != table->numberOfRows(section))
            found << QStringLiteral("the data source says %1 rows in section %2, the table shows %3")
                         .arg(rows)
                         .arg(section)
                         .arg(table->numberOfRows(section));
        for (int row = 0; row < rows; ++row)
            paths.append({section, row});
    }
    // The row checks stop here, because with wrong counts the paths built above do not match the
    // table's rows.
    if (!found.isEmpty())
        return found;

    const qreal offset = table->contentOffset();
    for (const platform::IndexPath& path : std::as_const(paths)) {
        // Without a delegate the table's fixed rowHeight counts. The negated comparisons also
        // treat NaN as a fault.
        const qreal height = delegate ? delegate->heightForRow(table, path) : table->rowHeight();
        if (!(height > 0) || !(table->rectForRow(path).height() > 0))
            found << QStringLiteral("%1 is %2 high").arg(rowName(path)).arg(height);
        table->scrollToRow(path, platform::TableView::ScrollPosition::None, false);
        // Lets the table lay out and make cells for the rows just scrolled into view before they
        // are read.
        QCoreApplication::processEvents();
        if (!table->cellForRow(path))
            found << QStringLiteral("%1 has no cell").arg(rowName(path));
        checkShownCells(table, found);
    }
    table->setContentOffset(offset);
    // The same fault is seen again after each scroll, for example one shared cell, so without this
    // its line would repeat once per row.
    found.removeDuplicates();
    return found;
}

} // namespace tablecontract
