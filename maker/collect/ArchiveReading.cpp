#include "maker/collect/ArchiveReading.h"

#include "maker/collect/AnsweringMailReading.h"
#include "maker/collect/RequestCollector.h"

ReceivedRequest readMailForArchive(const QByteArray& mail, const MailOrigin& origin) {
    RequestCollector collector;
    collector.addMessage(mail, origin.text());
    ReceivedRequest request;
    if (!collector.problems().isEmpty()) {
        request.kind = ReceivedRequest::Kind::Unreadable;
        request.note = collector.problems().join(u'\n');
    } else if (collector.testMailCount() > 0) {
        request.kind = ReceivedRequest::Kind::TestMail;
    } else if (const std::vector<ReceivedRequest> rows = collector.rows(); !rows.empty()) {
        request = rows.front();
        // A body that reads more than one way keeps its doubt beside the fields it kept.
        request.note = collector.warnings().join(u'\n');
    } else {
        // Not a request: perhaps the customer's answer to one, which the archive joins to it.
        request.answer = readAnsweringMail(mail);
    }
    request.origin = origin;
    return request;
}
