#pragma once

#include "maker/archive/RequestArchive.h"
#include "maker/collect/RequestCollector.h"

#include <QByteArray>
#include <QString>

// The collect tool's reading of one mail, as the archive keeps it.
MailReading readMailForArchive(const QByteArray& mail, const QString& origin);

MailReading readingOf(const CollectedRequest& request);
CollectedRequest collectedRequest(const ArchivedRequest& request);
