#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The smallest image osslsigncode and the hand-out take for a 64-bit Windows program: DOS
// header, PE header, a PE32+ optional header with its sixteen data directories, no sections.
// `tail` tells the files apart.
inline QByteArray minimalPe(const QByteArray& tail) {
    QByteArray image(512, '\0');
    const auto put16 = [&](int at, quint16 value) {
        image[at] = char(value & 0xff);
        image[at + 1] = char(value >> 8);
    };
    const auto put32 = [&](int at, quint32 value) {
        put16(at, quint16(value & 0xffff));
        put16(at + 2, quint16(value >> 16));
    };
    image[0] = 'M';
    image[1] = 'Z';
    put32(0x3c, 0x40);
    image.replace(0x40, 4, QByteArray("PE\0\0", 4));
    put16(0x44, 0x8664); // machine
    put16(0x54, 240);    // size of the optional header
    put16(0x56, 0x22);   // executable, large addresses
    const int optional = 0x58;
    put16(optional, 0x20b);
    put32(optional + 16, 0x1000);     // entry point
    put32(optional + 24, 0x40000000); // image base (low half)
    put32(optional + 32, 0x1000);     // section alignment
    put32(optional + 36, 0x200);      // file alignment
    put16(optional + 40, 6);
    put16(optional + 48, 6);
    put32(optional + 56, 0x1000); // size of image
    put32(optional + 60, 0x200);  // size of headers
    put16(optional + 68, 3);      // console
    put32(optional + 108, 16);    // data directories
    return image + tail;
}

// A maker's kit as its setup program installs it, with stand-ins for the program's files and
// the generic setup program (handoutKitIn reads it). False when a file could not be written.
inline bool writeHandoutKit(const QString& folder) {
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    return write(QStringLiteral("customer/sample-request.exe"), minimalPe("program")) &&
           write(QStringLiteral("customer/sample-request-mail.dll"), minimalPe("mail")) &&
           write(QStringLiteral("customer/Qt6Core.dll"), minimalPe("qt")) &&
           write(QStringLiteral("customer/platforms/qwindows.dll"), minimalPe("plugin")) &&
           write(QStringLiteral("customer-setup/setup.exe"), minimalPe("generic setup")) &&
           write(QStringLiteral("customer-setup/Uninstall.exe"), minimalPe("uninstall")) &&
           write(QStringLiteral("customer-setup/version.txt"), "1.0.0.71\n");
}
