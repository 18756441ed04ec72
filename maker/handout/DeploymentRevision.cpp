/*
 * Keeps one decimal number in the deployment folder's revision file. Writing goes through
 * QSaveFile, so a failed write leaves the former number in place.
 */
#include "maker/handout/DeploymentRevision.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

RevisionRead deploymentRevision(const QString& folder) {
    QFile file(QDir(folder).filePath(QString::fromLatin1(revisionFileName)));
    // No file yet is a normal state, not a problem: revision 0, from which the next hand-out makes
    // 1.
    if (!file.exists())
        return {};
    const QString shown = QDir::toNativeSeparators(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {0, u"无法读取 %1：%2"_s.arg(shown, file.errorString())};
    bool ok = false;
    // "7\n" gives 7; an empty file fails toInt and is reported rather than taken as 0.
    const int revision = file.read(32).trimmed().toInt(&ok);
    if (!ok || revision < 0)
        return {0, u"%1 里应只有一个数字（发布次数）"_s.arg(shown)};
    return {revision, {}};
}

QString writeDeploymentRevision(const QString& folder, int revision) {
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(revisionFileName)));
    const QString shown = QDir::toNativeSeparators(file.fileName());
    if (!file.open(QIODevice::WriteOnly))
        return u"无法写入 %1：%2"_s.arg(shown, file.errorString());
    const QByteArray text = QByteArray::number(revision) + '\n';
    if (file.write(text) != text.size() || !file.flush() || !file.commit() ||
        file.error() != QFileDevice::NoError)
        return u"无法写入 %1：%2"_s.arg(shown, file.errorString());
    return {};
}
