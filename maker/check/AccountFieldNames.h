#pragma once

#include <QString>
#include <QStringView>

// What the desk's account form calls each key of mail.ini (host → 发送服务器, timeoutSeconds →
// 等待时间 …) and each value of tls as its list offers it (tls=implicit → 加密方式“SSL/TLS”), so
// that its messages speak of the fields the maker fills in; a key the form has no field for keeps
// its name. An IniKeyNames (mail/MailSettingsFile.h) for loadMailSettings and
// the check.
QString accountFieldName(QStringView key);
