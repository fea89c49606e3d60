#pragma once

#include <QJsonObject>
#include <QString>
#include <algorithm>

// The sample portal sends its lists a page at a time, as the portal's servers do.
namespace paging {

// A data file's "pagesize": 10 when it names none, and at least 1.
inline int pageSizeOf(const QJsonObject& file) {
    return std::max(1, file.value(QStringLiteral("pagesize")).toInt(10));
}

// The items [begin, end) of the page asked for, out of `count`: pages count from 1, and a page below 1 (or
// no number) is the first; past the last page the span is empty.
struct Span {
    int page = 1;
    qsizetype begin = 0;
    qsizetype end = 0;
};

inline Span span(const QString& pageAsked, qsizetype pageSize, qsizetype count) {
    Span s;
    s.page = std::max(1, pageAsked.toInt());
    s.begin = std::min(count, (s.page - 1) * pageSize);
    s.end = std::min(count, s.page * pageSize);
    return s;
}

} // namespace paging
