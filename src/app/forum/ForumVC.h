#pragma once

#include <QList>
#include <QString>

#include "common/PagedList.h"
#include "core/records/BoardRecords.h"
#include "platform/screens/Screen.h"
#include "platform/views/TableView.h"

// Root of the "论坛" tab, and the list of a board's sub-boards: the boards in sections with today's
// posts as a badge. A board opens its thread list, a board with sub-boards another board list.
class ForumVC : public platform::Screen {
    Q_OBJECT
public:
    explicit ForumVC(QWidget* parent = nullptr);
    // The tab bar item the tab frame shows for this screen as a tab's root, also before one is made.
    static platform::TabBarItem tabItem();
    ~ForumVC() override;

    // Inputs of a sub-board list, set before the push; the top level leaves both unset.
    void setPostfid(const QString& fid) { m_postfid = fid; }
    void setStyleid(const QString& styleid) { m_styleid = styleid; }
    QString postfid() const { return m_postfid; }
    QString styleid() const { return m_styleid; }

    void viewDidLoad() override;
    // Reloads when the Forum tab was selected since the last reload (the stored flag).
    void viewDidAppear(bool animated) override;

    // Loads the boards again.
    void getForumList() { m_list.reload(); }
    // The load failure banner; a tap loads again.
    void showerrors() { m_list.showFirstLoadFailure(); }

    const QList<BoardSection>& list() const { return m_list.rows(); }
    platform::TableView* theadtable() const { return m_list.table(); }
    // Its pull-to-refresh and loads.
    PagedListCore* pagedList() { return &m_list; }

private:
    QString m_postfid;
    QString m_styleid;
    // Last: its table goes before the rest of the screen.
    PagedList<BoardSection, BoardRecord> m_list;
};
