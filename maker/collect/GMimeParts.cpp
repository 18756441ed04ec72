/*
 * Reads bodies, dates and addresses out of mails that GMime has parsed. A body passes through a
 * chain: textPart picks the part, declaredCharset names its charset, contentBytes undoes the
 * transfer encoding and decodedText turns the bytes into text. When a step yields nothing,
 * bodyText gives the reason in Chinese, while partText just gives nothing. The parts handed around
 * are borrowed from the mail, which must outlive their use.
 */
#include "maker/collect/GMimeParts.h"

#include "charset/Charset.h"
#include "settings/OutsideText.h"

using namespace Qt::StringLiterals;

void initialiseGMime() {
    // The initialiser of a local static runs once however often this is called, and a second
    // thread arriving meanwhile waits for it.
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(initialised);
}

// The first plain-text part that is not an attachment, looking into multiparts.
GMimePart* textPart(GMimeObject* object) {
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            // The search goes depth first: a plain part inside a nested multipart wins over one
            // that follows that multipart.
            if (GMimePart* part = textPart(g_mime_multipart_get_part(multipart, i)))
                return part;
        }
        return nullptr;
    }
    if (!GMIME_IS_TEXT_PART(object))
        return nullptr;
    GMimePart* part = GMIME_PART(object);
    const bool plain =
        g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "plain");
    return plain && !g_mime_part_is_attachment(part) ? part : nullptr;
}

// The part's content with its transfer encoding undone.
QByteArray contentBytes(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GPtr<GMimeStream> memory(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, memory.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    // The bytes belong to the memory stream, which is released on return, so the result has to be
    // a copy.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

namespace {

// The charset the part declares, known to the converters; nothing when it is not.
std::optional<QByteArray> declaredCharset(GMimePart* part) {
    const QByteArray declared =
        g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    // A part without a charset parameter counts as us-ascii, the MIME default; only a name the
    // converters do not know gives nothing.
    const QByteArray name = declared.isEmpty() ? QByteArray("us-ascii") : declared;
    if (!charset::isKnown(name))
        return std::nullopt;
    return name;
}

std::optional<QString> decodedText(const QByteArray& bytes, const QByteArray& name) {
    // The declared charset goes first, and the wider one is tried only when that fails, so text
    // valid as declared is not read another way.
    if (std::optional<QString> text = charset::decode(bytes, name))
        return text;
    if (const std::optional<QByteArray> wider = charset::mailFallbackConverter(name))
        return charset::decode(bytes, *wider);
    return std::nullopt;
}

} // namespace

std::optional<QString> partText(GMimePart* part) {
    const std::optional<QByteArray> name = declaredCharset(part);
    return name ? decodedText(contentBytes(part), *name) : std::nullopt;
}

BodyText bodyText(GMimeMessage* message) {
    GMimeObject* top = g_mime_message_get_mime_part(message);
    GMimePart* part = top ? textPart(top) : nullptr;
    if (!part)
        return {std::nullopt, u"没有文字正文"_s};
    const std::optional<QByteArray> name = declaredCharset(part);
    if (!name)
        return {std::nullopt,
                u"正文的字符集 %1 无法识别"_s.arg(outsideText(
                    g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset")))};
    if (std::optional<QString> text = decodedText(contentBytes(part), *name))
        return {text, {}};
    return {std::nullopt,
            u"正文不是有效的 %1 文字（邮件可能已损坏或不完整）"_s.arg(outsideText(*name))};
}

QDateTime sentDate(GMimeMessage* message) {
    GDateTime* date = g_mime_message_get_date(message);
    if (!date)
        return {};
    // Unix seconds already account for the mail's own offset: 08:00 +0800 comes out as 00:00 UTC.
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), Qt::UTC);
}

QString firstMailbox(InternetAddressList* list) {
    // A null list skips the loop. Groups are passed over without looking at their members.
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            return QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    return {};
}
