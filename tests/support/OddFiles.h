#pragma once

#include <QFile>
#include <QString>
#include <chrono>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Waits.h"

// What may stand where the app keeps a file: a link (to a file elsewhere, or to nothing) or a pipe.
namespace oddfiles {

inline bool makeLink(const QString& target, const QString& at) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

inline bool makePipe(const QString& at) {
    return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
}

// True for a regular file, not followed through a link.
inline bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs `work` on a thread and answers whether it ended within the tests' wait limit. When it did not,
// it is taken to be stuck opening the pipe `pipe` (when given), which is then opened from both ends
// so that the work can end: a hang fails the test instead of blocking the suite.
template <typename Work> bool endsInTime(Work work, const QString& pipe = QString()) {
    std::future<void> done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::milliseconds(testwait::limitMs())) == std::future_status::ready)
        return true;
    if (!pipe.isEmpty()) {
        std::signal(SIGPIPE, SIG_IGN);
        const QByteArray name = QFile::encodeName(pipe);
        const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        done.wait();
        if (reader >= 0)
            ::close(reader);
    }
    return false;
}

} // namespace oddfiles
