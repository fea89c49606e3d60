#pragma once

#include <QtGlobal>

// The page a paged list asks for next, and the generation of the load that last replaced the list.
// A load takes a ticket as it starts; its reply counts only while the ticket is current, so a late
// further page never lands on a refreshed, re-sorted or re-filtered list.
class ListPaging {
public:
    struct Ticket {
        quint64 generation = 0;
        int page = 1;
    };

    int page() const { return m_page; }
    void setPage(int page) { m_page = page; }
    // Page 1 again (a refresh, a reload, a new sort).
    void restart() { m_page = 1; }
    // "查看更多": the page after the current one.
    void advance() { ++m_page; }

    // A load that replaces the list, for the current page: replies of every earlier load are dropped.
    Ticket replacing() { return {++m_generation, m_page}; }
    // A load that adds to the list, for the current page: earlier loads stay current.
    Ticket adding() const { return {m_generation, m_page}; }
    bool isCurrent(const Ticket& ticket) const { return ticket.generation == m_generation; }

    // A further page that failed, was refused or brought nothing is asked for again by the next
    // "查看更多", unless the list has moved on since it was sent.
    void askAgain(const Ticket& ticket) {
        if (isCurrent(ticket) && ticket.page > 1 && m_page == ticket.page)
            m_page = ticket.page - 1;
    }

private:
    int m_page = 1;
    quint64 m_generation = 0;
};
