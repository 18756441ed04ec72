#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <gmime/gmime.h>
#include <memory>
#include <optional>

// What the readings of mails with GMime share.

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, Unref>;

void initialiseGMime();

// The first plain-text part that is not an attachment, looking into multiparts.
GMimePart* textPart(GMimeObject* object);

// The part's content with its transfer encoding undone.
QByteArray contentBytes(GMimePart* part);

struct BodyText {
    std::optional<QString> text;
    QString problem;
};
// The text of the mail's first plain-text part, in the charset it declares (Chinese mails often
// declare a narrower one than they use: the wider one is tried then); or why there is none.
BodyText bodyText(GMimeMessage* message);
// The text of `part` in the charset it declares; nothing when it cannot be read.
std::optional<QString> partText(GMimePart* part);

// The mail's Date in UTC; invalid without one.
QDateTime sentDate(GMimeMessage* message);

// The address of the first mailbox of the list; empty for none.
QString firstMailbox(InternetAddressList* list);
