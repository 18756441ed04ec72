/*
 * Gives files and folders owner-only rights on Unix, either as part of creating them or by
 * changing existing ones; elsewhere the rights are left to the system.
 */
#include "request/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

[[maybe_unused]] constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
[[maybe_unused]] constexpr QFileDevice::Permissions ownerOnlyFolder =
    ownerOnly | QFileDevice::ExeOwner;
[[maybe_unused]] constexpr QFileDevice::Permissions othersRights =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

bool makeOwnerOnlyFolderFor(const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath();
    // An existing folder is accepted with the rights it has; narrowing them is restrictToOwner's
    // work.
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
#ifdef Q_OS_UNIX
    const bool made = QDir().mkdir(folder, ownerOnlyFolder);
#else
    const bool made = QDir().mkdir(folder);
#endif
    return made || QFileInfo(folder).isDir();
}

bool makeOwnerOnlyFile(const QString& fileName) {
    QFile file(fileName);
#ifdef Q_OS_UNIX
    // NewOnly makes the open fail on an existing file, so its content is not truncated; the isFile
    // check below then decides the answer.
    const bool made = file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
#else
    const bool made = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#endif
    return made || QFileInfo(fileName).isFile();
}

bool keepForOwner(QFileDevice& file) {
#ifdef Q_OS_UNIX
    return file.setPermissions(ownerOnly);
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool restrictToOwner(const QString& path) {
#ifdef Q_OS_UNIX
    const QFileDevice::Permissions now = QFile::permissions(path);
    if (!(now & othersRights))
        return true;
    // Clears bits and adds none: 0644 becomes 0600, and a read-only 0444 becomes 0400.
    return QFile::setPermissions(path, now & ~othersRights);
#else
    Q_UNUSED(path);
    return true;
#endif
}
