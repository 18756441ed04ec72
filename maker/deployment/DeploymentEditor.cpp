/*
 * Keeps a baseline of a deployment folder's account and lists, and writes back only what differs
 * from it. open() has to come first, because it sets the folder and the baseline (m_account,
 * m_lists) that problems() and save() compare the edited values with. save() checks both parts
 * before it touches a file, merges the edited lists into a fresh reading of config.xml, and then
 * saves the account. Each baseline moves forward as soon as its own file is written, so a failure
 * at mail.ini leaves the lists counted as saved.
 */
#include "maker/deployment/DeploymentEditor.h"

#include "maker/deployment/PickListMerge.h"
#include "settings/SettingsDocument.h"

#include <QDir>

using namespace Qt::StringLiterals;

SaveCancelled::SaveCancelled()
    : std::runtime_error(
          u"没有保存：config.xml 在打开后被别的程序改过，已按你的选择取消保存。"_s.toStdString()) {}

namespace {

QString configPath(const QString& folder) {
    return QDir(folder).filePath(u"config.xml"_s);
}

} // namespace

void DeploymentEditor::open(const QString& folder) {
    // Made absolute, so that a later change of the working directory does not redirect a save.
    m_folder = QDir(folder).absolutePath();
    const MailAccountRead read = readMailAccount(m_folder);
    m_account = read.account;
    m_accountProblem = read.problem;

    // Reset before the load: when it fails, no lists of a folder opened earlier may remain and
    // pass for this one's.
    m_hasLists = false;
    m_listsProblem.clear();
    m_lists = {};
    try {
        SettingsDocument config;
        config.load(configPath(m_folder));
        m_lists = readPickListContent(config.document());
        m_hasLists = true;
    } catch (const std::exception& error) {
        m_listsProblem = QString::fromUtf8(error.what());
    }
}

QStringList DeploymentEditor::problems(const MailAccount& account,
                                       const PickListContent& lists) const {
    QStringList problems;
    if (listsChanged(lists))
        problems << pickListContentProblems(lists);
    if (accountChanged(account))
        problems << mailAccountProblems(account, m_folder);
    return problems;
}

QStringList DeploymentEditor::save(const MailAccount& account, const PickListContent& lists,
                                   const QByteArray& templateIni,
                                   const ConflictQuestion& askConflict,
                                   const std::function<void(const QString& doing)>& step) {
    const auto tell = [&](const QString& doing) {
        if (step)
            step(doing);
    };
    tell(u"正在检查要保存的内容"_s);
    if (const QStringList found = problems(account, lists); !found.isEmpty())
        throw std::runtime_error((u"没有保存：\n"_s + found.join(u'\n')).toStdString());

    QStringList notes;
    if (listsChanged(lists)) {
        // Read again: another program (the customer's, recording a send; an editor) may have
        // changed the file since it was opened. A failed load writes nothing.
        SettingsDocument config;
        PickListContent onDisk;
        try {
            config.load(configPath(m_folder));
            onDisk = readPickListContent(config.document());
        } catch (const std::exception& error) {
            throw std::runtime_error((u"没有保存：config.xml 在打开后被改过，现在无法读取。\n"_s +
                                      QString::fromUtf8(error.what()))
                                         .toStdString());
        }
        // One merge serves two ends: its conflicts decide whether to ask, and its content is
        // already the result when there are none or when the maker's side wins. Only KeepFile
        // needs a second merge.
        PickListMerge merge = mergePickLists(m_lists, lists, onDisk, PickListWinner::Mine);
        const QString both = merge.conflicts.join(u"、"_s);
        QString meanwhile = u"config.xml 在打开后被别的程序改过：那些改动都已保留，你的修改写在了"
                            u"它们之上。"_s;
        if (!merge.conflicts.isEmpty()) {
            switch (askConflict ? askConflict(merge.conflicts) : ConflictChoice::Cancel) {
            case ConflictChoice::KeepMine:
                meanwhile += u"两边都改过的列表（%1）按你的修改保存。"_s.arg(both);
                break;
            case ConflictChoice::KeepFile:
                merge = mergePickLists(m_lists, lists, onDisk, PickListWinner::Theirs);
                meanwhile +=
                    u"两边都改过的列表（%1）保留了文件里的内容，你对它们的修改已放弃。"_s.arg(both);
                break;
            case ConflictChoice::Cancel:
                // Thrown before the document is changed or mail.ini is reached, so neither file is
                // touched.
                throw SaveCancelled();
            }
        }
        // Remembered before save(), after which a different name tells that the file was stored in
        // another encoding.
        const QByteArray encoding = config.encodingName();
        tell(u"正在写入 config.xml"_s);
        // The differences are taken against onDisk, not m_lists, because the document being
        // changed holds what was just read.
        writePickListContent(config.document(), onDisk, merge.content);
        config.save();
        // Has to be compared before m_lists is refreshed below, or the change made meanwhile could
        // no longer be seen.
        if (onDisk != m_lists)
            notes << meanwhile;
        // As the file now reads: the next save writes what differs from it.
        m_lists = readPickListContent(config.document());
        if (config.encodingName() != encoding)
            notes << u"新的选项里有原来的编码没有的字符，config.xml 已改存为 UTF-8（文件开头的"
                     u"声明也随之改了），程序照样能读取。"_s;
    }
    if (accountChanged(account)) {
        tell(u"正在写入 mail.ini"_s);
        saveMailAccount(m_folder, account, templateIni);
        m_account = account;
        m_accountProblem.clear();
    }
    return notes;
}
