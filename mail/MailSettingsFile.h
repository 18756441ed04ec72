#pragma once

#include "mail/MailSettings.h"

#include <QString>

// mail.ini beside the program, read into MailSettings. problem is empty when the file is usable;
// otherwise it is one Chinese text for the user naming the file and every problem found. The
// settings hold whatever could be read, so delivery with them fails the ordinary way.
struct MailSettingsLoad {
    MailSettings settings;
    QString problem;
};

MailSettingsLoad loadMailSettings(const QString& applicationDir);

// What to write after "name=" in mail.ini so that loadMailSettings reads back exactly value: the
// value itself when the INI reader takes it as it is, otherwise in double quotes with its
// backslashes, quotes and line breaks escaped (and a leading @ doubled).
QString mailIniValue(const QString& value);
