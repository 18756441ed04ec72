#pragma once

#include "maker/mailbox/MailboxSettings.h"

#include <QString>

// Writes the settings into mailbox.ini at `iniPath` (loadMailboxSettings reads them back); keys
// the maker added by hand stay. Never the password. The file is the owner's alone, and so is the
// folder when it is made for it. Empty on success, otherwise a Chinese text.
QString saveMailboxSettings(const QString& iniPath, const MailboxSettings& settings);

// mailbox.ini in the maker's own application-data folder, beside the default archive: the desk
// reads that mailbox.
QString defaultMailboxIniPath();
