#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// The toolkit's own texts (a message box's OK, the context menu of a text field) in the
// interface language of `locale`, from the first folder that holds them. A language the toolkit
// has no translation for falls back to Simplified Chinese, the language of the form, so that the
// window never mixes two. English needs nothing: it is the toolkit's own. Returns whether a
// translation was loaded.
bool loadToolkitTranslation(QTranslator& translator, const QLocale& locale,
                            const QStringList& folders);

// Where the translations lie: a deployment's own folder beside the program, then the toolkit's.
QStringList toolkitTranslationFolders();

// Loads the translation for the system's interface language into the application, which keeps it.
void installToolkitTranslation(QCoreApplication& application);
