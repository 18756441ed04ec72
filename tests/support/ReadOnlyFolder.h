#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

using namespace Qt::StringLiterals;

// Makes a folder refuse new files, or a file refuse to be written, for as long as the object
// lives. Permissions do not stop root, so where they are not enough the folder or file is made
// immutable with chattr instead; the destructor always gives it back, also when the test fails
// half-way.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path)
        : m_path(path), m_permissions(QFile::permissions(path)),
          m_isFile(QFileInfo(path).isFile()) {
        QFile::setPermissions(m_path,
                              m_isFile ? QFile::ReadOwner : QFile::ReadOwner | QFile::ExeOwner);
        if (probeRefused())
            return;
        QFile::setPermissions(m_path, m_permissions);
        m_immutable = QProcess::execute(u"chattr"_s, {u"+i"_s, m_path}) == 0;
    }

    ~ReadOnlyFolder() {
        if (m_immutable)
            QProcess::execute(u"chattr"_s, {u"-i"_s, m_path});
        QFile::setPermissions(m_path, m_permissions);
    }

    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool refusesWrites() const { return probeRefused(); }

private:
    bool probeRefused() const {
        if (m_isFile) {
            QFile file(m_path);
            return !file.open(QIODevice::ReadWrite);
        }
        QFile probe(m_path + u"/write-probe"_s);
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.close();
        probe.remove();
        return false;
    }

    QString m_path;
    QFileDevice::Permissions m_permissions;
    bool m_isFile;
    bool m_immutable = false;
};
