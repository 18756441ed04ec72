#pragma once

#include <QByteArray>

struct mailimap;

// The name, as the server spells it, of the first folder its LIST answer marks \Sent (SPECIAL-USE,
// RFC 6154: the folder the account's mail programs keep sent mail in, whatever its name in the
// account's language); empty when it marks none, or the LIST fails. The caller sets the answer's
// bounds first.
QByteArray sentFolderOf(mailimap* imap);
