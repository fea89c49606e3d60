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
inline constexpr std::chrono::milliseconds kDefaultTotalTimeout = std::chrono::minutes(3);
// What Qt may hold of a reply's body before we read it; the rest waits in the server's socket.
inline constexpr qint64 kReadBufferBytes = 64 * 1024;

// How long a transfer may go without a byte moving before it fails; process-wide (the config sets it).
std::chrono::milliseconds timeout();
// A zero or negative value restores the default.
void setTimeout(std::chrono::milliseconds timeout);
// How long a transfer may take in all, counted from the start, or for a request with a body from when
// its body has been sent (an upload that keeps moving is bounded by timeout() alone); process-wide.
std::chrono::milliseconds totalTimeout();
// A zero or negative value restores the default.
void setTotalTimeout(std::chrono::milliseconds timeout);

// Follows redirects only to the same scheme, host and port (a port written out where the request had
// none counts as another); any other ends the reply with QNetworkReply::InsecureRedirectError. Asks
// for gzip or deflate bodies, which watch() inflates.
void prepare(QNetworkRequest& request);

// Why a watched reply was stopped by its bounds.
enum class Stop {
    None,
    TimedOut,    // nothing moved for timeout()
    TooLarge,    // the body (by Content-Length or as it came, after decompression) went past the cap
    Overdue,     // not done within totalTimeout()
    Undecodable, // a compressed body that did not inflate whole: corrupt, cut short, or not gzip/deflate
};

// Watches a reply until it finishes: aborts it when nothing moves for timeout(), when it is not done
// within totalTimeout(), as soon as its Content-Length or the body read (inflated) goes past `maxBytes`
// (0: no cap), and when a compressed body does not inflate whole. The body is read as it comes into a
// buffer of the watcher's, Qt holding at most kReadBufferBytes of it, so a reply never costs much more
// than its cap whatever its method, framing, encoding or speed. Call it before connecting to the
// reply's finished(): the owner's handler then sees a body cut short as a stopped reply.
void watch(QNetworkReply* reply, qint64 maxBytes);
Stop stopOf(const QNetworkReply* reply);
// The body of a watched reply: what was read as it came and what is left; empty once it was stopped.
QByteArray takeBody(QNetworkReply* reply);

// The most bytes one watched reply has held at once (its buffer and Qt's) since the last reset: what
// tests check the caps by.
qint64 peakHeldBytes();
void resetPeakHeldBytes();

// True when the reply ended on a redirect that was not followed (another scheme, host or port, or a
// scheme that is not http(s)).
bool isRefusedRedirect(const QNetworkReply* reply);

// The error text for a watched reply that failed: the reason it was stopped, a refused redirect, or
// the network's own text.
QString errorText(const QNetworkReply* reply);

} // namespace platform::transfer
