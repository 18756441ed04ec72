#pragma once

#include <QByteArray>
#include <QString>

// Request mails as the program composes them, the n-th with texts of its own (its company is
// "测试公司 n") and a Message-ID of its own; asked for again, the same bytes.
QByteArray numberedRequestMail(int n);
QString numberedCompany(int n);
