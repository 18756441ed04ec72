#!/usr/bin/python3
"""Print the From, To, Reply-To, Subject and decoded body of a raw mail (.eml) as JSON.

Relies on Python's own email package, independent of the program's composer, so tests can
compare what arrived with what was sent.
"""

import json
import sys
from email import message_from_bytes, policy
from email.header import decode_header


def describe(raw):
    message = message_from_bytes(raw, policy=policy.compat32)
    charset = message.get_content_charset()
    payload = message.get_payload(decode=True) or b""
    words = decode_header(message["Subject"])
    return {
        "from": str(message["From"]),
        "to": str(message["To"]),
        "replyTo": message["Reply-To"],
        "testMark": message["X-Sample-Request-Test"],
        "headers": message.keys(),
        # Decoded strictly in the charset each part declares: bytes that do not belong to it
        # fail here instead of turning into replacement characters.
        "subject": "".join(
            text.decode(word_charset or "ascii", "strict") if isinstance(text, bytes) else text
            for text, word_charset in words
        ),
        "subjectCharsets": sorted({word_charset for _, word_charset in words if word_charset}),
        "contentType": message.get_content_type(),
        "charset": charset,
        "transferEncoding": str(message["Content-Transfer-Encoding"]),
        "mimeVersion": str(message["MIME-Version"]),
        "hasDate": message["Date"] is not None,
        "hasMessageId": message["Message-ID"] is not None,
        "messageId": message["Message-ID"],
        "inReplyTo": message["In-Reply-To"],
        "references": message["References"],
        "body": payload.decode(charset or "ascii", "strict"),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: read_mail.py MAIL.eml")
    with open(sys.argv[1], "rb") as source:
        print(json.dumps(describe(source.read()), ensure_ascii=False))


if __name__ == "__main__":
    main()
