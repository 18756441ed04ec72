#pragma once

#include <QString>

class QApplication;
class MessageBoxes;

// Applies the named visual style from the program's resources. When there is no style of that
// name, says so in one error box and leaves the default look; the program goes on.
bool TrySetStyle(QApplication& application, const QString& styleName, MessageBoxes& messageBoxes);
