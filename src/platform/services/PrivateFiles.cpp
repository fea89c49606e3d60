#include "platform/services/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

} // namespace

QString dataLocation() {
    QString dir = qEnvironmentVariable("CITYPORTAL_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    makePrivateFolder(dir);
    return dir;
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
    if (!createMissingFolders(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create the folder"));
    // QSaveFile writes a temporary file and renames it over the old one. The temporary file takes the
    // old file's mode, so it is narrowed before the first byte is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!file.setPermissions(kFileMode)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace platform
