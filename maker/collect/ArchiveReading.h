#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QByteArray>

// The collect tool's reading of one mail fetched from `origin`, as the archive keeps it; notes
// name the mail by its origin.
ReceivedRequest readMailForArchive(const QByteArray& mail, const MailOrigin& origin);
