/*
 * Turns the raw bytes of a mail into what the archive needs to join it to a request. GMime parses
 * the mail once, and the helpers then take thread ids, addresses, text and attachment notes from
 * that one message. A Sent mail goes through the same reading, after which an automatic one loses
 * its content but keeps its id.
 */
#include "maker/collect/AnsweringMailReading.h"

#include "maker/collect/GMimeParts.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The ids in the order the header gives them; a missing header gives an empty list, as does one
// GMime cannot parse.
QStringList messageIds(GMimeMessage* message, const char* header) {
    const char* value = g_mime_object_get_header(GMIME_OBJECT(message), header);
    QStringList ids;
    if (!value)
        return ids;
    GMimeReferences* references = g_mime_references_parse(nullptr, value);
    for (int i = 0; references && i < g_mime_references_length(references); ++i)
        ids << QString::fromUtf8(g_mime_references_get_message_id(references, i));
    if (references)
        g_mime_references_free(references);
    return ids;
}

QString addresses(InternetAddressList* list) {
    if (!list || internet_address_list_length(list) == 0)
        return {};
    // The string is allocated by GMime and belongs to the caller, so it is copied into a QString
    // and then freed.
    gchar* text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString addresses = QString::fromUtf8(text);
    g_free(text);
    return addresses;
}

// The first part of the type that is not an attachment, looking into multiparts.
GMimePart* firstPart(GMimeObject* object, const char* subtype) {
    // Searches depth first, so the earliest match in the mail wins. A forwarded mail enclosed as a
    // message part is neither a multipart nor a text part, so its text is not taken for this
    // mail's.
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            if (GMimePart* part = firstPart(g_mime_multipart_get_part(multipart, i), subtype))
                return part;
        }
        return nullptr;
    }
    if (!GMIME_IS_TEXT_PART(object) ||
        !g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", subtype))
        return nullptr;
    return g_mime_part_is_attachment(GMIME_PART(object)) ? nullptr : GMIME_PART(object);
}

// The words of an HTML body, for a mail that has no plain part (some web mail): tags left out,
// breaks kept, the common entities read. Never shown as HTML.
QString htmlWords(QString html) {
    // Removes the element with its content, since stripping the tags alone would leave style rules
    // and scripts among the words. The back-reference makes a style element end at its own closing
    // tag.
    static const QRegularExpression hidden(u"<(style|script|head)\\b.*?</\\1\\s*>"_s,
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(u"<(br|/p|/div|/tr|/li)\\b[^>]*>"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(u"<[^>]*>"_s);
    static const QRegularExpression blankLines(u"\\n\\s*\\n\\s*\\n+"_s);
    // Breaks must become line feeds before the remaining tags go, or the lines would run together.
    html.remove(hidden).replace(breaks, u"\n"_s).remove(tags);
    // Entities are read after the tags are gone, so that a written &lt;b&gt; survives as text. The
    // ampersand comes last: &amp;lt; becomes &lt; and is not decoded a second time into a bare
    // bracket.
    html.replace(u"&nbsp;"_s, u" "_s)
        .replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&amp;"_s, u"&"_s);
    return html.replace(blankLines, u"\n\n"_s).trimmed();
}

QString mailText(GMimeMessage* message) {
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (!top)
        return {};
    // A plain part wins as soon as there is one: if its text cannot be had, the result is empty
    // and the HTML part is not tried.
    if (GMimePart* plain = firstPart(top, "plain"))
        return partText(plain).value_or(QString());
    if (GMimePart* html = firstPart(top, "html"))
        return htmlWords(partText(html).value_or(QString()));
    return {};
}

// The bytes the part's content has once decoded, counted without keeping them.
qint64 decodedSize(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return 0;
    // The null stream discards what it is given and counts it. Writing the content wrapper undoes
    // the transfer encoding, so 100 bytes sent as 136 base64 characters count as 100.
    GPtr<GMimeStream> counter(g_mime_stream_null_new());
    g_mime_data_wrapper_write_to_stream(content, counter.get());
    return qint64(GMIME_STREAM_NULL(counter.get())->written);
}

struct Attachments {
    std::vector<AttachmentNote> notes;
};

void noteAttachment(GMimeObject* /*parent*/, GMimeObject* object, gpointer data) {
    auto& notes = static_cast<Attachments*>(data)->notes;
    // The callback cannot stop the walk, so once the bound is reached it returns early for the
    // rest and decodes nothing more. Multiparts are skipped too, being no GMimePart.
    if (notes.size() >= std::size_t(JoinedMessage::maxAttachments) || !GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    const char* name = g_mime_part_get_filename(part);
    // A file name is enough, so a named inline picture is noted as well; a part without a name
    // must be marked as an attachment.
    if (!name && !g_mime_part_is_attachment(part))
        return;
    notes.push_back({name ? QString::fromUtf8(name) : u"（无名附件）"_s, decodedSize(part)});
}

// Line breaks as LF, the blank lines at its ends left out, at most the archive's bound.
QString bounded(QString text) {
    // CRLF goes first; replacing lone CRs before it would turn each CRLF into two line breaks.
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    // Only line feeds go at the front, so the first line keeps its indentation when nothing but
    // line feeds precedes it.
    while (!text.isEmpty() && text.front() == u'\n')
        text.remove(0, 1);
    // Cutting after the trimming keeps blank ends from using up the bound.
    if (text.size() > JoinedMessage::maxText)
        text.truncate(JoinedMessage::maxText);
    return text;
}

} // namespace

std::shared_ptr<const AnsweringMail> readAnsweringMail(const QByteArray& mail) {
    initialiseGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(mail.constData(), mail.size()));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    const GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return nullptr;
    auto answer = std::make_shared<AnsweringMail>();
    ThreadHeaders& headers = answer->headers;
    headers.messageId = QString::fromUtf8(g_mime_message_get_message_id(message.get()));
    // An id of blanks counts as missing. The hash covers the whole mail, headers included, so the
    // same bytes get the same name and a copy with one changed header gets another.
    if (headers.messageId.trimmed().isEmpty())
        headers.messageId =
            QString::fromLatin1(
                QCryptographicHash::hash(mail, QCryptographicHash::Sha256).toHex()) +
            u"@content.sample-request"_s;
    headers.inReplyTo = messageIds(message.get(), "In-Reply-To");
    headers.references = messageIds(message.get(), "References");
    headers.subject = QString::fromUtf8(g_mime_message_get_subject(message.get()));
    answer->date = sentDate(message.get());
    answer->from = addresses(g_mime_message_get_from(message.get()));
    answer->to = addresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO));
    answer->text = bounded(mailText(message.get()));
    Attachments attachments;
    g_mime_message_foreach(message.get(), noteAttachment, &attachments);
    answer->attachments = std::move(attachments.notes);
    // No header, or the value "no" in any case, means a person sent it; other values, such as
    // auto-replied, mark it as automatic.
    const char* automatic = g_mime_object_get_header(GMIME_OBJECT(message.get()), "Auto-Submitted");
    answer->autoSubmitted =
        automatic && QByteArray(automatic).trimmed().toLower() != QByteArrayLiteral("no");
    return answer;
}

ReceivedRequest readSentForArchive(const QByteArray& mail, const MailOrigin& origin) {
    ReceivedRequest sent;
    sent.kind = ReceivedRequest::Kind::Sent;
    sent.answer = readAnsweringMail(mail);
    sent.origin = origin;
    // The id is copied before the answer may be dropped below, so an automatic mail still carries
    // it. For bytes that are no mail it is left unset.
    if (sent.answer)
        sent.messageId = sent.answer->headers.messageId;
    // The acknowledgement, where the server kept a copy of what was sent over SMTP: the desk
    // recorded it itself, and it must not pass for the maker's first answer.
    if (sent.answer && sent.answer->autoSubmitted)
        sent.answer = nullptr;
    return sent;
}
