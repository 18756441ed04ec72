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
