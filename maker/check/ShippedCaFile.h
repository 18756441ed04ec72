#pragma once

#include <QByteArray>
#include <QString>

// A deployment's caFile as the hand-out would give it to every customer. The check and the
// hand-out read it through here, so that what the check passed is what ships.
struct ShippedCaFile {
    QByteArray bytes; // what ships, when it may
    qsizetype certificates = 0;
    QString problem; // in the maker's words; empty when it may ship
    QString advice; // what to do about the problem; names mail.ini's key as {caFile} (withKeyNames)
};

// The caFile `path` (absolute, as mail.ini's reader makes it) of the deployment `folder`. The
// file it leads to, links followed, must lie inside the folder: the program looks for it in its
// own folder, and a link would ship whatever it points to. It must hold no private key and be a
// list of PEM certificates, the form the program reads.
ShippedCaFile readShippedCaFile(const QString& folder, const QString& path);

// Whether `path` is `folder` or lies inside it, both with their links resolved. False when
// either does not exist.
bool liesInside(const QString& path, const QString& folder);
