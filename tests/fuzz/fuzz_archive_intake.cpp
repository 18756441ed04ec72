// A mail fetched from the mailbox, as any bytes, read as the collect tool reads it and stored in
// the archive. It is stored once: the same bytes again are a copy. A request comes back from the
// archive exactly as it was read: its date, its answer address and every field.

#include "FuzzCheck.h"

#include "maker/archive/RequestArchive.h"
#include "maker/collect/ArchiveReading.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray mail(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (mail.isEmpty())
        return 0;
    const MailOrigin origin{u"maker@imap.example.com:993"_s, u"INBOX"_s, 1, 1, {}};
    const ReceivedRequest reading = readMailForArchive(mail, origin);

    RequestArchive archive;
    require(archive.open(u":memory:"_s).isEmpty(), "an archive in memory does not open");
    const ArchiveMail fetched{reading, mail, mail.size()};
    const RequestArchive::StoreResult first = archive.store({fetched});
    require(first.problem.isEmpty() && first.added == 1, "a mail was not stored");
    const RequestArchive::StoreResult again = archive.store({fetched});
    require(again.problem.isEmpty() && again.added == 0 && again.copies == 1,
            "the same mail was stored twice");

    const std::vector<ReceivedRequest> requests = archive.requests();
    const bool isRequest = reading.kind == ReceivedRequest::Kind::Request;
    require(requests.size() == (isRequest ? 1u : 0u), "the table does not hold what was read");
    if (isRequest) {
        const ReceivedRequest& held = requests.front();
        require(held.texts == reading.texts, "a field came back changed");
        require(held.sent == reading.sent, "the date came back changed");
        require(held.replyAddress == reading.replyAddress, "the answer address came back changed");
        require(held.messageId == reading.messageId, "the Message-ID came back changed");
    }
    return 0;
}
