#pragma once

#include <QList>
#include <QString>

// One file of a zip: where it is read from and its name inside ('/'-separated, UTF-8 in the
// archive so that Windows' own zip folder and every current unzipper show Chinese names).
struct ZipItem {
    QString source;
    QString name;
};

// Writes `items`, deflated, into a new zip at `path` (minizip). Empty on success, otherwise a
// Chinese text saying what failed; a half-written zip is removed.
QString writeZip(const QString& path, const QList<ZipItem>& items);

// The files below `folder`, named relative to it under `prefix` (empty, or ending in '/'),
// sorted: what writeZip takes for a whole folder.
QList<ZipItem> zipItemsOf(const QString& folder, const QString& prefix = {});
