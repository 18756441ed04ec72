/*
 * Decides whether the table may be written to a path, from the most specific danger to the most
 * general: an input, the archive, then whatever else already stands there. The first check that
 * fails gives the message.
 */
#include "maker/collect/OutputRefusal.h"

#include "maker/collect/RequestTable.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    // equivalent() reports an error for a missing path; with `error` passed it does not throw, and
    // the cleaned absolute paths decide: "x/../a.csv" and "a.csv" match.
    if (std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                    std::filesystem::path(b.toStdU16String()), error))
        return true;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QString outputRefusal(const QString& output, const QStringList& inputs, const QString& archive) {
    const QString shown = QDir::toNativeSeparators(output);
    for (const QString& input : inputs) {
        if (sameFile(output, input))
            return u"不能写入 %1：它就是输入 %2，写入会覆盖它"_s.arg(
                shown, QDir::toNativeSeparators(input));
    }
    // A first run makes the archive before it writes the table: the table would replace it.
    if (!archive.isEmpty() && sameFile(output, archive))
        return u"不能写入 %1：它就是档案 %2，写入会用表格替换档案里的全部邮件"_s.arg(
            shown, QDir::toNativeSeparators(archive));
    const QFileInfo existing(output);
    // A folder exists but is no file, so it is refused too.
    if (!existing.exists() || (existing.isFile() && isRequestTable(output)))
        return {};
    return u"不能写入 %1：它已存在%2，却不是本工具写的表格（CSV 以表头一行开始，XLSX 有“%3”"
           u"工作表），写入会覆盖它。请换一个文件名，或先把它移走"_s.arg(
               shown, existing.isDir() ? u"（是文件夹）"_s : QString(), requestSheetName());
}
