// The sample portal's multipart reader on any body: every part it reads lies in the body, and there are
// never more parts than boundaries; and a body written as the app's HTTP client writes one (RFC 7578,
// names and file names quoted) reads back part by part.

#include <QList>

#include <algorithm>

#include "FuzzCheck.h"
#include "Multipart.h"

namespace {

struct Written {
    QByteArray name;
    QByteArray fileName; // empty: a text part
    QByteArray data;
};

// A name as the client quotes it; the reader splits parameters at ";" and trims blanks, so such names
// are left out of the round trip.
bool quotable(const QByteArray& name) {
    return !name.contains(';') && !name.contains('"') && !name.contains('\r') && !name.contains('\n') &&
           name.trimmed() == name;
}

QByteArray body(const QList<Written>& parts, const QByteArray& boundary) {
    QByteArray out;
    for (const Written& part : parts) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + part.name + '"';
        if (!part.fileName.isEmpty())
            out += "; filename=\"" + part.fileName + "\"\r\nContent-Type: image/jpeg";
        out += "\r\n\r\n" + part.data + "\r\n";
    }
    return out + "--" + boundary + "--\r\n";
}

// Where `needle` starts in `haystack`, overlapping ones included.
qsizetype occurrences(const QByteArray& haystack, const QByteArray& needle) {
    qsizetype count = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);

    // The input as a body, its first line the boundary.
    const qsizetype newline = input.indexOf('\n');
    const QByteArray boundary = newline < 0 ? input : input.left(newline);
    const QByteArray raw = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const QList<multipart::Part> read = multipart::decode(raw, boundary);
    FUZZ_CHECK(boundary.isEmpty() ? read.isEmpty() : read.size() <= occurrences(raw, "--" + boundary),
               "no more parts than boundaries");
    for (const multipart::Part& part : read)
        FUZZ_CHECK(raw.contains(part.data), "a part's data lies in the body");

    // The input as parts: pieces separated by 0x01, each "name\x02data" or "name\x02file\x02data".
    QList<Written> parts;
    for (const QByteArray& piece : input.split('\x01')) {
        const QList<QByteArray> fields = piece.split('\x02');
        Written part{fields.value(0), fields.size() > 2 ? fields.value(1) : QByteArray(), fields.last()};
        if (part.name.isEmpty() || !quotable(part.name) || (!part.fileName.isEmpty() && !quotable(part.fileName)))
            continue;
        parts.append(part);
    }
    // A boundary none of the data holds, as the client picks one.
    QByteArray chosen = "boundary_.oOo._";
    for (int round = 0; std::any_of(parts.cbegin(), parts.cend(),
                                    [&chosen](const Written& part) { return part.data.contains(chosen); });
         ++round)
        chosen += QByteArray::number(round);
    const QList<multipart::Part> back = multipart::decode(body(parts, chosen), chosen);
    FUZZ_CHECK(back.size() == parts.size(), "every part reads back");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        FUZZ_CHECK(back.at(i).name == QString::fromUtf8(parts.at(i).name), "the name reads back");
        FUZZ_CHECK(back.at(i).fileName == QString::fromUtf8(parts.at(i).fileName), "the file name reads back");
        FUZZ_CHECK(back.at(i).data == parts.at(i).data, "the data reads back");
    }
    return 0;
}
