#include "maker/deployment/DeploymentEditor.h"

#include <QDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

void DeploymentEditor::open(const QString& folder) {
    m_folder = QDir(folder).absolutePath();
    const MailAccountRead read = readMailAccount(m_folder);
    m_account = read.account;
    m_accountProblem = read.problem;

    m_hasLists = false;
    m_listsProblem.clear();
    m_lists = {};
    try {
        m_config.load(QDir(m_folder).filePath(u"config.xml"_s));
        m_lists = readPickListContent(m_config.document());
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
        const QByteArray encoding = m_config.encodingName();
        tell(u"正在写入 config.xml"_s);
        try {
            writePickListContent(m_config.document(), m_lists, lists);
            m_config.save();
        } catch (const std::exception&) {
            // The document must hold the file again: a later save writes only what differs
            // from m_lists, and would carry these changes along even if the maker undid them.
            try {
                m_config.load(m_config.fileName());
            } catch (const std::exception&) {
                // A document that does not load refuses to be saved: nothing can be wiped out.
            }
            throw;
        }
        m_lists = lists;
        if (m_config.encodingName() != encoding)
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
