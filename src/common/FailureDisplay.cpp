#include "common/FailureDisplay.h"

#include <QPointer>
#include <QTimer>

#include "platform/screens/AlertView.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;

namespace failures {

ErrorBannerTexts textsOf(ErrorBanner which) {
    const QString retry = QStringLiteral("请检查网络或重试一下!");
    const QString requested = QStringLiteral("已经重新请求！");
    const QString thanks = QStringLiteral("谢谢！");
    switch (which) {
    case ErrorBanner::Home:
        return {QStringLiteral("哎呀,好象无法获取数据"), retry, requested};
    case ErrorBanner::Boards:
        return {QStringLiteral("哎呀,无法获取数据"), retry, requested};
    case ErrorBanner::UserCentre:
        return {QStringLiteral("哎呀,无法查看此用户"), QStringLiteral("可能用户不存在 或 请检查网络或重试一下!"),
                requested};
    case ErrorBanner::ThreadList:
    case ErrorBanner::NewsList:
        return {QStringLiteral("哎呀,系统有一些错误"), retry, thanks};
    case ErrorBanner::DealList:
        return {QStringLiteral("哎呀,系统有一些错误"), QStringLiteral("请检查网络 或 重新选择筛选条件试一下!"), thanks};
    }
    return {};
}

void showErrorBanner(QWidget* over, ErrorBanner which, std::function<void()> onTap) {
    const ErrorBannerTexts texts = textsOf(which);
    QPointer<QWidget> target(over);
    // What failed to load is still missing when the user comes back to the screen (a first launch's load
    // fails under the welcome slides): the banner waits for its screen to be in view, however late the reply.
    const platform::ProgressHud::Asking ownScreen(platform::ProgressHud::Asker{});
    NotificationBanner::show(over, texts.title, texts.message, NotificationBanner::Type::Error, 10.0,
                             [target, tapText = texts.tapText, onTap = std::move(onTap)] {
                                 NotificationBanner::show(target, tapText, QString(),
                                                          NotificationBanner::Type::Success);
                                 if (onTap)
                                     onTap();
                             });
}

void showRefreshFailure() {
    platform::ProgressHud::showError(kNoData);
}

void showLoadMoreWarning(QWidget* over) {
    platform::ProgressHud::dismiss();
    NotificationBanner::show(over, QStringLiteral("友情提示"),
                             QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试"),
                             NotificationBanner::Type::Warning, 10.0);
}

void endRefresh(platform::PullToRefresh* control) {
    if (!control)
        return;
    QTimer::singleShot(0, control, [control] { control->endRefreshing(); });
}

QString textOr(const QString& serverText, const QString& fallback) {
    return serverText.trimmed().isEmpty() ? fallback : serverText;
}

QString messageOrFallback(const portal::Failure& failure, const QString& fallback) {
    return textOr(portal::plugin::msg(failure.json), textOr(portal::groupbuy::failureMessage(failure.json), fallback));
}

platform::AlertView* showAlert(const QString& text, const QString& fallback) {
    return platform::AlertView::alert(textOr(text, fallback));
}

} // namespace failures

namespace portal {

Handle sendWithHud(const Request& request, QObject* context, Success success, FailureHandler failure) {
    using platform::ProgressHud;
    // The HUD belongs to the screen that asked: it goes when the user leaves that screen, and what the
    // continuations show or dismiss is that screen's. A follow-up sent from a continuation whose screen
    // is gone asks as that screen still.
    const ProgressHud::Asker asker = context ? ProgressHud::askerOf(context) : ProgressHud::Asking::current();
    ProgressHud::showFor(asker);
    const ProgressHud::Outcome outcome =
        request.write ? ProgressHud::Outcome::Anywhere : ProgressHud::Outcome::OnItsScreen;
    QPointer<QObject> guard(context);
    // A read ends with its screen; a write runs its continuations whatever went.
    const bool guarded = context != nullptr && !request.write;
    // Sent without the context, so that its going away still reaches the HUD.
    const Handle handle = send(
        request, nullptr,
        [guard, guarded, asker, outcome, success = std::move(success)](const QJsonValue& json) {
            ProgressHud::Asking asking(asker, outcome);
            if (guarded && !guard) {
                ProgressHud::dismiss();
                return;
            }
            if (success)
                success(json);
        },
        [guard, guarded, asker, outcome, failure = std::move(failure)](const Failure& f) {
            ProgressHud::Asking asking(asker, outcome);
            if (guarded && !guard) {
                ProgressHud::dismiss();
                return;
            }
            if (failure)
                failure(f);
        });
    // A write's spinner goes with its screen (the HUD sees to that); the write goes on.
    if (guarded) {
        handle.abortWith(context, [asker] {
            ProgressHud::Asking asking(asker);
            ProgressHud::dismiss();
        });
    }
    return handle;
}

} // namespace portal
