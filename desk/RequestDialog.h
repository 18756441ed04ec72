#pragma once

#include "maker/archive/RequestFilter.h"

#include <QDialog>

#include <functional>

// One request in full: its text, “回复” (the system's mail program) and “打开原邮件” (the mail
// as it arrived, opened by the system). `openRawMail` gives the .eml file's path, or empty when
// the archive has no bytes of the mail.
class RequestDialog final : public QDialog {
    Q_OBJECT

public:
    RequestDialog(const RequestRow& request, std::function<QString()> rawMailFile,
                  QWidget* parent = nullptr);
};
