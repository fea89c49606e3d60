#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <chrono>

class QNetworkReply;
class QNetworkRequest;

// The bounds every transfer of the app shares (HttpClient, ImageLoader, WebView): a transfer timeout,
// a body-size cap and redirects that stay on the server that was asked.
namespace platform::transfer {

inline constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(30);

// How long a transfer may go without a byte moving before it fails; process-wide (the config sets it).
std::chrono::milliseconds timeout();
// A zero or negative value restores the default.
void setTimeout(std::chrono::milliseconds timeout);

// Follows redirects only to the same scheme, host and port (a port written out where the request had
// none counts as another); any other ends the reply with QNetworkReply::InsecureRedirectError.
void prepare(QNetworkRequest& request);

// Why a watched reply was stopped by its bounds.
enum class Stop {
    None,
    TimedOut, // nothing moved for timeout()
    TooLarge, // the body (by Content-Length or as it came) went past the cap
};

// Watches a reply until it finishes: aborts it when nothing moves for timeout(), and as soon as its
// Content-Length or the bytes received go past `maxBytes` (0: no cap), before the body is held whole.
void watch(QNetworkReply* reply, qint64 maxBytes);
Stop stopOf(const QNetworkReply* reply);

// True when the reply ended on a redirect that was not followed (another scheme, host or port, or a
// scheme that is not http(s)).
bool isRefusedRedirect(const QNetworkReply* reply);

// The error text for a watched reply that failed: the reason it was stopped, a refused redirect, or
// the network's own text.
QString errorText(const QNetworkReply* reply);

} // namespace platform::transfer
