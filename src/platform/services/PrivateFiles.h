#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The app's own files: everything it keeps (settings, tokens, the stand-ins' keys and state) lives in
// one folder that only this user can enter, and each file in it can be read by this user alone.
namespace platform {

// The app's data folder as an absolute path: $CITYPORTAL_DATA_DIR when set (every test sets it), else the
// platform's application data location. Created on first use, and kept private (0700) on every call.
QString dataLocation();

// Makes a relative $CITYPORTAL_DATA_DIR absolute, against the folder the app was started in, so every
// later use (and every program the app starts) names the same folder. Called once at the start.
void anchorDataLocation();

// Creates the folder, and any missing folder above it, private to this user (0700), and tightens an
// existing folder to 0700. False when it cannot be made or tightened.
bool makePrivateFolder(const QString& path);

// Narrows each file directly in the folder that others may read or write to 0600, such as files an
// older version wrote open. False when one of them cannot be narrowed.
bool makeFilesPrivate(const QString& folder);

// Replaces the file with `bytes` atomically: a reader sees the whole old or the whole new content. The
// result is a regular file private to this user (0600), also when it replaces a file that others could
// read. A link, a pipe or any other kind of file in its place is replaced itself (logged), never written
// through. Missing folders above it are created private; existing ones are left as they are. False when
// the file cannot be written; then `error` (when given) holds the reason and the old file is unchanged.
bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The bytes of the regular file at `path`, at most `maxBytes` of them (all when negative); nullopt when
// there is none. A link is not followed and a pipe or device is not opened blocking: anything but a
// regular file reads as missing, with a log line, and the next writePrivateFile() replaces it.
std::optional<QByteArray> readPrivateFile(const QString& path, qint64 maxBytes = -1);

// Sets the file's modification time to now; a link is not followed. False when it cannot be set.
bool touchPrivateFile(const QString& path);

} // namespace platform
