#pragma once

#include <QString>

class QWidget;

// The desk's choices of a file or a folder: Qt's file dialog, or, where Qt was built without it
// (the Windows build's Qt, cut for size), Windows' own dialogs, the ones Qt's would show there.
// `filter` is in Qt's form ("PEM 证书 (*.pem *.crt);;所有文件 (*)"). Empty when nothing was chosen.
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter);
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& path,
                       const QString& filter);
QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder);
