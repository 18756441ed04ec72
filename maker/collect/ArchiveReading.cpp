/*
 * Converts between the collector's rows and the archive's records. A fresh collector is run on a
 * single mail and its lists and counters decide the kind of reading; the two row conversions carry
 * the same fields in opposite directions.
 */
#include "maker/collect/ArchiveReading.h"

MailReading readMailForArchive(const QByteArray& mail, const QString& origin) {
    RequestCollector collector;
    collector.addMessage(mail, origin);
    // A mail the collector skips matches none of the branches below, so this reading is returned
    // as constructed.
    MailReading reading;
    if (!collector.problems().isEmpty()) {
        reading.kind = MailReading::Kind::Unreadable;
        reading.note = collector.problems().join(u'\n');
    } else if (collector.testMailCount() > 0) {
        reading.kind = MailReading::Kind::TestMail;
    } else if (const std::vector<CollectedRequest> rows = collector.rows(); !rows.empty()) {
        reading = readingOf(rows.front());
        // A body that reads more than one way keeps its doubt beside the fields it kept.
        reading.note = collector.warnings().join(u'\n');
    }
    return reading;
}

MailReading readingOf(const CollectedRequest& request) {
    MailReading reading;
    reading.kind = MailReading::Kind::Request;
    reading.messageId = request.messageId;
    reading.sent = request.sent;
    reading.replyAddress = request.replyAddress;
    reading.texts = request.texts;
    return reading;
}

// readingOf drops the origin, so here it comes from the archive entry.
CollectedRequest collectedRequest(const ArchivedRequest& request) {
    const MailReading& reading = request.reading;
    return {reading.sent, reading.replyAddress, reading.messageId, reading.texts, request.origin};
}
