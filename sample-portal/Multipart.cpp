/*
 * Splits a multipart/form-data body into parts. decode walks from one boundary delimiter to the
 * next, reads each part's header lines, and takes the name and filename from Content-Disposition
 * through headerParameter.
 */
#include "Multipart.h"

namespace multipart {

// Parameter names are compared in lower case, so `parameter` must be given in lower case.
// Surrounding quotes are dropped, so name="a" and name=a both give a.
QByteArray headerParameter(const QByteArray& header, const QByteArray& parameter) {
    for (QByteArray item : header.split(';')) {
        item = item.trimmed();
        const int eq = item.indexOf('=');
        if (eq < 0 || item.left(eq).trimmed().toLower() != parameter)
            continue;
        QByteArray value = item.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QList<Part> decode(const QByteArray& body, const QByteArray& boundary) {
    QList<Part> parts;
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // The closing delimiter, `--` plus the boundary plus `--`, ends the body.
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        // A part's data runs up to the CRLF before the next delimiter; if there is no next
        // delimiter, the part is dropped.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), headerEnd + 4);
        if (next < 0)
            break;
        Part part;
        for (const QByteArray& line : body.mid(pos, headerEnd - pos).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParameter(value, "name"));
                part.fileName = QString::fromUtf8(headerParameter(value, "filename"));
            } else if (name == "content-type") {
                part.contentType = QString::fromUtf8(value);
            }
        }
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // Stepping past only the CRLF leaves pos on the next delimiter, which the loop then skips.
        pos = next + 2;
    }
    return parts;
}

} // namespace multipart
