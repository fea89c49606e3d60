#pragma once

#include <QString>

#include "core/Request.h"

// The portal's information pages ("showinfo": 1 hotline, 2 terms, 3 help, 4 about us), shared by the
// terms page and the More tab's pages.
namespace infopage {

// The request for the page of `type`, with the stored user's id, name and token when there are any.
portal::Request request(int type);

// The page shown around the portal's HTML fragment: a style for pictures and text, then the fragment.
QString html(const QString& fragment, int fontPixels);

} // namespace infopage
