#pragma once

#include <QString>
#include <functional>

#include "core/Request.h"

class QWidget;

namespace platform {
class AlertView;
class PullToRefresh;
} // namespace platform

// The failure displays that the screens share, and the end of a pull-to-refresh.
namespace failures {

// Shown when a pull-to-refresh or a load finds no data.
inline const QString kNoData = QStringLiteral("无法获取数据,请检查网络或重试");

// The screens whose first load shows an error banner, each with its own texts.
enum class ErrorBanner { Home, Boards, UserCentre, ThreadList, NewsList, DealList };

struct ErrorBannerTexts {
    QString title;
    QString message;
    QString tapText;
};
ErrorBannerTexts textsOf(ErrorBanner which);

// An error banner (10 s) over the screen; a tap shows a success banner with the tap text, then runs
// `onTap` (the board list loads again). A banner for a screen out of view shows once it is in view.
void showErrorBanner(QWidget* over, ErrorBanner which, std::function<void()> onTap = {});

// A failed pull-to-refresh: the HUD's error text.
void showRefreshFailure();

// A failed further page: the HUD goes, a warning banner (10 s) says so.
void showLoadMoreWarning(QWidget* over);

// Ends the control with a zero-delay call, so it also ends while the table is being dragged.
void endRefresh(platform::PullToRefresh* control);

// A text from the server as it is shown: the screen's failure text `fallback` when the server said
// nothing (an empty or blank text), so no alert or HUD shows an empty box.
QString textOr(const QString& serverText, const QString& fallback);

// The failure reply's own text (plugin msg or group-buy data.msg), else `fallback`.
QString messageOrFallback(const portal::Failure& failure, const QString& fallback);

// The screens' alert: no title, the text and the button "确定"; `fallback` when the text says nothing.
platform::AlertView* showAlert(const QString& text, const QString& fallback = kNoData);

} // namespace failures

namespace portal {

// Sends with the progress HUD shown. When `context` is gone before the reply, a read is aborted, the HUD
// is still dismissed and no continuation runs; a write goes on and its continuations run, their texts
// showing over whatever screen the user is on. Otherwise the continuations decide what the HUD shows. An
// explicit abort() leaves the HUD to the caller (a newer load may be showing it). Without a context,
// inside a continuation, the request asks as that continuation's screen.
Handle sendWithHud(const Request& request, QObject* context, Success success, FailureHandler failure);

} // namespace portal
