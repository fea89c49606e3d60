/*
 * Builds the showinfo request for an info page, and wraps the HTML fragment that comes back into a
 * styled page for display.
 */
#include "core/InfoPage.h"

#include "core/BaseAccount.h"
#include "core/sysconfig.h"

namespace infopage {

portal::Request request(int type) {
    portal::RequestForm form;
    form.set(QStringLiteral("type"), QString::number(type));
    form.set(QStringLiteral("uid"), sysconfig::getUserId());
    form.set(QStringLiteral("username"), sysconfig::getUserName());
    form.addInfoClientParams();
    // The token is read from a new BaseAccount snapshot at build time; a null token leaves the
    // field out.
    form.set(QStringLiteral("token"), BaseAccount::getInstance().usertoken());

    portal::Request request;
    request.path = portal::endpoint::plugin(QStringLiteral("showinfo"));
    request.form = form.fields();
    return request;
}

QString html(const QString& fragment, int fontPixels) {
    const QString style = QStringLiteral("<style type=\"text/css\">img{width:300px;}"
                                         "body{background-color:#ffffff;font-size:%1px;font-weight:normal;"
                                         "color:#404040;}</style>")
                              .arg(fontPixels);
    // The two-argument arg() fills %1 and %2 in a single pass, so a "%1" inside the portal's
    // fragment stays as text and is not replaced.
    return QStringLiteral("<html><body>%1%2<br></body></html>").arg(style, fragment);
}

} // namespace infopage
