#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// A path's field with a 浏览… button beside it: `browse` chooses (through FileChooser) and the
// field takes what was chosen, in the system's separators; nothing chosen leaves it as it was.
// The row hands the focus to the field, so the label of the row leads there.
QWidget* withBrowseButton(QLineEdit* edit, const QString& accessibleName,
                          const std::function<QString()>& browse, QWidget* parent);
