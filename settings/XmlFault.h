#pragma once

#include <QByteArrayView>
#include <QString>

// Something wrong at a place in config.xml, found while reading its bytes or checking what the
// parser made of them. Line and column count characters as an editor shows them.
struct XmlFault {
    qsizetype line = 1;
    qsizetype column = 1;
    QString description;
    // The bytes do not read in the file's encoding, or the encoding is unknown: saving the file
    // as UTF-8, or declaring the encoding it was saved in, mends it.
    bool encoding = false;
};

// The fault at byte `offset` of UTF-8 text.
XmlFault faultAt(QByteArrayView utf8, qsizetype offset, const QString& description);
