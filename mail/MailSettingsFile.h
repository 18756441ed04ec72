#pragma once

#include "mail/MailSettings.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class QSettings;

// mail.ini beside the program, read into MailSettings. problem is empty when the file is usable;
// otherwise it is one Chinese text for the user naming the file and every problem found. The
// settings hold whatever could be read, so delivery with them fails the ordinary way.
struct MailSettingsLoad {
    MailSettings settings;
    QString problem;
};

// What a message calls a key of an ini file. Without names (nullptr), the key itself: the
// customer's program and the tools speak to someone who edits the file. The desk passes the
// names of its form's fields, since its maker never sees the keys.
using IniKeyNames = QString (*)(QStringView key);

MailSettingsLoad loadMailSettings(const QString& applicationDir, IniKeyNames names = nullptr);

// `text` with each {key} in it named by `names` (the key itself without them); {key=value}
// names a key's value the same way ("tls=implicit"). A space between a
// Chinese name and Chinese text goes, as Chinese is written: "缺少 {host}" reads "缺少 host" or
// "缺少发送服务器".
QString withKeyNames(const QString& text, IniKeyNames names);

// What to write after "name=" in mail.ini so that loadMailSettings reads back exactly value: the
// value itself when the INI reader takes it as it is, otherwise in double quotes with its
// backslashes, quotes and line breaks escaped (and a leading @ doubled).
QString mailIniValue(const QString& value);

// The text of an INI value as QSettings reads it: a value with an unquoted comma comes back as a
// list, joined here again with ", ".
QString iniText(const QSettings& ini, const QString& name);

// The whole number under `name` (its text trimmed) within lowest…highest; `fallback` when it is
// missing, and when it is no such number, which then adds a line to `problems` naming the key
// through `names`.
int iniNumber(const QSettings& ini, const QString& name, int fallback, int lowest, int highest,
              QStringList& problems, IniKeyNames names);
