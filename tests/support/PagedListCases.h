#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "FakePortal.h"

class ListScreenFixture;
class PagedListCore;

namespace platform {
class Screen;
}

// What the shared cases need to know of one list screen; each screen's test defines its own.
class PagedListProbe {
public:
    virtual ~PagedListProbe() = default;
    // The key its requests are scripted and recorded under.
    virtual QString key() const = 0;
    // A reply holding rows with these ids.
    virtual FakePortal::Reply rows(const QList<int>& ids) const = 0;
    // The screen with usable inputs, not yet shown.
    virtual platform::Screen* create() const = 0;
    virtual PagedListCore* list(platform::Screen* screen) const = 0;
    // The ids of the rows the screen holds, in order.
    virtual QStringList ids(platform::Screen* screen) const = 0;
    // How many rows its table shows.
    virtual int shown(platform::Screen* screen) const;
    // What a failed first load shows: a banner with this title and message whose tap shows a banner
    // titled `tapTitle` (and loads the list again when `tapReloads`); without a title, the HUD's text.
    struct FirstLoadFailure {
        QString title;
        QString message;
        QString tapTitle;
        bool tapReloads = false;
    };
    virtual FirstLoadFailure firstLoadFailure() const = 0;
    // "查看更多" under the rows and further pages.
    virtual bool pages() const { return true; }
    // "查看更多" under the table from the start, also after a failed first load.
    virtual bool footerFirst() const { return false; }
    // The rows go as soon as a load that replaces them starts.
    virtual bool emptiesWhileLoading() const { return false; }
    // The screen's own way to ask for page 1 again (a sort, a filter, a reload); none by default.
    virtual std::function<void(platform::Screen*)> reload() const { return {}; }
    // A list of one board: sets its board id and answers true. Then every load with an unusable board
    // id shows the alert "参数错误" and sends nothing.
    virtual bool setBoardId(platform::Screen* screen, const QString& fid) const {
        Q_UNUSED(screen);
        Q_UNUSED(fid);
        return false;
    }
};

// The behaviour every paged list shares, as a table of cases each list screen's test runs over its own
// screen: the first page, further pages and what they do when they fail or bring nothing, refreshes,
// replies that lost the race to a newer load, a failed first load, unusable inputs and a reply after
// the screen is gone.
namespace pagedlistcases {

// Adds the cases that fit the probe's screen as rows of the current _data() function.
void addRows(const PagedListProbe& probe);
// Runs the current row's case on the fixture's stack.
void run(const PagedListProbe& probe, ListScreenFixture& fixture);

} // namespace pagedlistcases
