#pragma once

#include <QByteArray>
#include <QString>

// The bytes of config.xml on disk. Failures raise std::runtime_error with a Chinese text that
// names the file.

// Far above any real pick lists (the shipped file is under 10 KiB), far below what would exhaust
// the memory of the customer's computer.
constexpr qsizetype maxConfigFileSize = 16 * 1024 * 1024;

// The whole content of a regular file of at most maxConfigFileSize bytes. A FIFO or a device is
// refused before it is opened, so that reading never waits for a writer or never ends.
QByteArray readConfigFile(const QString& fileName);

// Puts `bytes` in place of the file's content: written beside it, checked, then renamed over it,
// so that a full disk or a crash leaves the old content or the new one, never a part.
void replaceConfigFile(const QString& fileName, const QByteArray& bytes);
