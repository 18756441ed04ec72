/*
 * Sets up a deployment folder in three passes: look for existing files, create the folder, then
 * copy the examples and make them writable.
 */
#include "maker/deployment/DeploymentFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString exampleFiles[] = {u"config.xml"_s, u"mail.ini"_s};

[[noreturn]] void raise(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

} // namespace

void createDeploymentFromExamples(const QString& folder, const QString& examplesDir) {
    const QDir target(folder);
    // Both names are checked before anything is created: a folder holding only mail.ini is refused
    // before config.xml is copied into it.
    for (const QString& name : exampleFiles) {
        if (QFileInfo::exists(target.filePath(name)))
            raise(u"%1 里已经有 %2：请用“打开文件夹”编辑它，或选一个空文件夹。"_s.arg(
                QDir::toNativeSeparators(target.absolutePath()), name));
    }
    if (!QDir().mkpath(target.absolutePath()))
        raise(u"无法建立文件夹 %1。"_s.arg(QDir::toNativeSeparators(target.absolutePath())));
    for (const QString& name : exampleFiles) {
        const QString path = target.filePath(name);
        QFile example(QDir(examplesDir).filePath(name));
        // QFile::copy does not overwrite, so a file that appeared after the check above also ends
        // in an error.
        if (!example.copy(path))
            raise(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), example.errorString()));
        // A copy of a read-only example (one built into the program is) is read-only too.
        QFile::setPermissions(path,
                              QFile::permissions(path) | QFile::WriteOwner | QFile::WriteUser);
    }
}
