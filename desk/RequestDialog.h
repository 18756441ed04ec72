#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QDialog>

#include <functional>

// One request in full: its text, “回复” (the system's mail program), “复制” (the address, the
// subject and an answer, for web mail), “打开原邮件” (the mail as it arrived, opened by the system)
// and “原邮件另存为…” (for a computer without a mail program). `rawMailFile` gives the .eml file's
// path, or empty when the archive has no bytes of the mail.
class RequestDialog final : public QDialog {
    Q_OBJECT

public:
    RequestDialog(const ReceivedRequest& request, std::function<QString()> rawMailFile,
                  QWidget* parent = nullptr);

    // Writes the mail as it arrived to `path` (“.eml” added when it has another ending); empty on
    // success, otherwise the Chinese text the dialog shows.
    QString saveRawMailAs(QString path);

private:
    void reply();
    void openRawMail();
    void chooseRawMailCopy();

    ReceivedRequest m_request;
    std::function<QString()> m_rawMailFile;
};
