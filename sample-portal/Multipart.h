#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reading multipart/form-data bodies, for the local servers (the sample portal and the tests' portal).
namespace multipart {

struct Part {
    QString name;
    QString fileName; // empty for a text part
    QString contentType;
    QByteArray data;
};

// The value of a header parameter such as `name="x"` or `boundary=y`; empty when absent.
QByteArray headerParameter(const QByteArray& header, const QByteArray& parameter);

// The parts of a body with this boundary, in order; reading stops at the first malformed part.
QList<Part> decode(const QByteArray& body, const QByteArray& boundary);

} // namespace multipart
