#include "ui/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

bool loadFirst(QTranslator& translator, const QLocale& language, const QStringList& folders) {
    // "qt_" is the whole toolkit: a catalogue that pulls in the modules' files where Qt is
    // installed, one merged file where windeployqt made it. "qtbase_" is the module itself.
    for (const QString& folder : folders) {
        for (const QString& catalogue : {u"qt"_s, u"qtbase"_s}) {
            if (translator.load(language, catalogue, u"_"_s, folder))
                return true;
        }
    }
    return false;
}

} // namespace

bool loadToolkitTranslation(QTranslator& translator, const QLocale& locale,
                            const QStringList& folders) {
    // The language the user reads the interface in, which may differ from the one that formats
    // dates and numbers.
    const QStringList languages = locale.uiLanguages();
    const QLocale interfaceLanguage = languages.isEmpty() ? locale : QLocale(languages.first());
    if (loadFirst(translator, interfaceLanguage, folders))
        return true;
    if (interfaceLanguage.language() == QLocale::English)
        return false;
    return loadFirst(translator,
                     QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
                     folders);
}

QStringList toolkitTranslationFolders() {
    return {QCoreApplication::applicationDirPath() + u"/translations"_s,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

void installToolkitTranslation(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (loadToolkitTranslation(*translator, QLocale::system(), toolkitTranslationFolders()))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
