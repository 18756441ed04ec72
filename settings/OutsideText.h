#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text that came from outside (a file, a mail, a server) quoted in a message of ours: at most
// 80 characters, then "…", never half a surrogate pair. A hostile value of any size then makes
// a message of one line, and the message itself stays readable.
QString outsideText(QStringView text);
// The same for a name read as bytes (a charset name), taken as Latin-1.
QString outsideText(QByteArrayView text);
