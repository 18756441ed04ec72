#include "mail/ComposeMessage.h"

#include "charset/Charset.h"
#include "mail/LineBreaks.h"
#include "mail/PlainAddress.h"

#include <QUuid>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// Bytes of one encoded word's text. 39 bytes give 52 Base64 characters, so "Subject: " and the
// first word stay within the 78 characters a header line should keep to.
constexpr qsizetype encodedWordBytes = 39;
constexpr qsizetype base64LineLength = 76;

struct MailCharset {
    QByteArray name; // as declared in the message
    std::optional<QByteArray> (*encode)(QStringView text);
};

// Only GB 2312's own repertoire travels as gb2312, so that every reader of that charset decodes
// the mail; anything else goes as its superset gb18030.
const MailCharset gb2312{QByteArrayLiteral("gb2312"), charset::encodeGb2312};
const MailCharset gb18030{QByteArrayLiteral("gb18030"), [](QStringView text) {
                              return charset::encode(text, "GB18030");
                          }};

bool encodes(const MailCharset& charset, const QString& text) {
    return charset.encode(text).has_value();
}

[[noreturn]] void throwUnencodable() {
    throw std::runtime_error("邮件内容含有无法编码的字符");
}

QByteArray encode(const MailCharset& charset, QStringView text) {
    std::optional<QByteArray> bytes = charset.encode(text);
    if (!bytes)
        throwUnencodable();
    return *std::move(bytes);
}

// Body lines as the mail carries them: every line ends with CR LF, a final break adds no line.
QString withCrLfLines(const QString& text) {
    QString lines = withCrLfBreaks(text);
    if (!lines.isEmpty() && !lines.endsWith(u"\r\n"_s))
        lines += u"\r\n"_s;
    return lines;
}

// RFC 2047 B-encoded words, never splitting a character between two words.
QByteArray encodedWords(const MailCharset& charset, const QString& text) {
    QList<QByteArray> words;
    QByteArray chunk;
    auto flush = [&] {
        if (!chunk.isEmpty())
            words << "=?" + charset.name + "?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = encode(charset, QStringView(text).mid(i, length));
        if (chunk.size() + bytes.size() > encodedWordBytes)
            flush();
        chunk += bytes;
        i += length;
    }
    flush();
    return words.join(crlf + ' ');
}

QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray base64 = bytes.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < base64.size(); i += base64LineLength)
        lines += base64.mid(i, base64LineLength) + crlf;
    return lines;
}

QByteArray messageIdDomain(const QString& address) {
    const qsizetype at = address.lastIndexOf(u'@');
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    return domain.isEmpty() || !isPlainAddress(address) ? QByteArrayLiteral("localhost")
                                                        : domain.toUtf8();
}

// A subject is one line: a line break (or a NUL, which ends a C string) inside it would end the
// header where a decoder passes it on.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    }
    return text;
}

} // namespace

QByteArray messageIdIn(QByteArrayView text) {
    text = text.trimmed();
    if (text.startsWith('<') && text.endsWith('>'))
        text = text.sliced(1, text.size() - 2);
    constexpr qsizetype longest = 250;
    if (text.isEmpty() || text.size() > longest || text.count('@') != 1 || text.front() == '@' ||
        text.back() == '@')
        return {};
    for (const char c : text) {
        if (c <= 0x20 || c >= 0x7f || c == '<' || c == '>' || c == '"' || c == '(' || c == ')' ||
            c == ',' || c == '\\')
            return {};
    }
    return text.toByteArray();
}

QByteArray newMessageId(const QString& address) {
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + messageIdDomain(address);
}

QByteArray composeMessage(const MailContent& content, const QDateTime& date) {
    if (!content.mail.subject.isValidUtf16() || !content.mail.bodyText.isValidUtf16())
        throwUnencodable();

    const QString subject = oneLine(content.mail.subject);
    const QString body = withCrLfLines(content.mail.bodyText);
    const MailCharset& charset =
        encodes(gb2312, subject) && encodes(gb2312, body) ? gb2312 : gb18030;

    const QByteArray ownId = messageIdIn(content.messageId);
    const QByteArray messageId = ownId.isEmpty() ? newMessageId(content.from) : ownId;

    QByteArray message;
    message += "From: " + content.from.toUtf8() + crlf;
    message += "To: " + content.to.toUtf8() + crlf;
    // Bare, so that nothing the customer typed can end the line or name a second address.
    if (const QString replyTo = plainAddressIn(content.mail.replyTo); !replyTo.isEmpty())
        message += "Reply-To: " + replyTo.toLatin1() + crlf;
    message += "Subject: " + encodedWords(charset, subject) + crlf;
    message += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + crlf;
    message += "Message-ID: <" + messageId + '>' + crlf;
    if (const QByteArray answered = messageIdIn(content.inReplyTo); !answered.isEmpty()) {
        message += "In-Reply-To: <" + answered + '>' + crlf;
        message += "References: <" + answered + '>' + crlf;
    }
    if (content.autoReplied)
        message += "Auto-Submitted: auto-replied" + crlf;
    if (content.mail.markedAsTest)
        message += QByteArray(testMailHeader) + ": " + testMailHeaderValue + crlf;
    message += "MIME-Version: 1.0" + crlf;
    message += "Content-Type: text/plain; charset=" + charset.name + crlf;
    message += "Content-Transfer-Encoding: base64" + crlf;
    message += crlf;
    message += base64Lines(encode(charset, body));
    return message;
}
