#include "platform/services/PrivateFiles.h"

#include "platform/services/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthersMode =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Creates each missing folder of `path` with 0700, from the top down; existing folders stay as they are.
bool createMissingFolders(const QString& path) {
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString at = target; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : std::as_const(missing)) {
        // mkdir with the mode in hand: the folder is never open, not even for a moment.
        if (!QDir().mkdir(folder, kFolderMode) && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(target).isDir();
}

QString systemError(int code) {
    return qt_error_string(code);
}

// What a log line calls a directory entry that is not a regular file.
QString kindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

// Writes all of `bytes` to `fd`, through interrupted and short writes.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

QString dataLocation() {
    QString dir = qEnvironmentVariable("CITYPORTAL_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        return dir;
    // A relative folder would be joined to itself by whoever adds a name to an already joined path.
    dir = QDir(dir).absolutePath();
    makePrivateFolder(dir);
    return dir;
}

void anchorDataLocation() {
    const QString dir = qEnvironmentVariable("CITYPORTAL_DATA_DIR");
    if (!dir.isEmpty() && QDir::isRelativePath(dir))
        qputenv("CITYPORTAL_DATA_DIR", QFile::encodeName(QDir(dir).absolutePath()));
}

bool makePrivateFolder(const QString& path) {
    if (path.isEmpty() || !createMissingFolders(path))
        return false;
    // A folder made by an older version (or by hand) may be open to others: close it.
    const QFile::Permissions mode = QFileInfo(path).permissions();
    if (!(mode & kOthersMode) && (mode & kFolderMode) == kFolderMode)
        return true;
    return QFile::setPermissions(path, kFolderMode);
}

bool makeFilesPrivate(const QString& folder) {
    bool narrowed = true;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        if (file.permissions() & kOthersMode)
            narrowed = QFile::setPermissions(file.filePath(), kFileMode) && narrowed;
    }
    return narrowed;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo target(path);
    if (!createMissingFolders(target.absolutePath()))
        return fail(QStringLiteral("cannot create the folder"));
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    // The new content goes to a fresh file beside the old one (made exclusively, 0600, never through a
    // link) and is renamed over it: the rename replaces whatever entry is there, a link itself rather
    // than what it points to.
    QByteArray tempName =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(systemError(errno));
    const auto discard = [&](int code) {
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(systemError(code));
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !writeAll(fd, bytes))
        return discard(errno);
    // On disk before it takes the old file's place; a folder that cannot sync (EINVAL) still gets it.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return discard(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        return fail(systemError(code));
    }
    struct stat old {};
    const bool oddEntry = ::lstat(finalName.constData(), &old) == 0 && !S_ISREG(old.st_mode);
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        if (oddEntry)
            log::line(
                QStringLiteral("private files: %1 is %2, not a file; left as it is").arg(path, kindOf(old.st_mode)));
        return fail(systemError(code));
    }
    if (oddEntry)
        log::line(
            QStringLiteral("private files: %1 was %2, not a file; replaced by a file").arg(path, kindOf(old.st_mode)));
    return true;
}

std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&path](mode_t mode) {
        log::line(QStringLiteral("private files: %1 is %2, not a file; not read").arg(path, kindOf(mode)));
        return std::nullopt;
    };
    // Looked at before opening, so that no device is ever opened; the open below checks again what it
    // got, since the entry may change in between.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return refuse(st.st_mode);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == EMLINK)
            return refuse(S_IFLNK);
        return std::nullopt;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return refuse(st.st_mode);
    QByteArray bytes;
    bytes.reserve(maxBytes < 0 ? qsizetype(st.st_size) : qsizetype(qMin<qint64>(st.st_size, maxBytes)));
    char chunk[16 * 1024];
    while (maxBytes < 0 || bytes.size() < maxBytes) {
        const qint64 wanted = maxBytes < 0 ? qint64(sizeof chunk) : qMin<qint64>(sizeof chunk, maxBytes - bytes.size());
        const ssize_t got = ::read(fd, chunk, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk, got);
    }
    return bytes;
}

bool touchPrivateFile(const QString& path) {
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace platform
