#include "form/Fonts.h"
#include "form/MainFrm.h"
#include "form/QtMessageBoxes.h"
#include "form/StyleManager.h"
#include "form/ToolkitTranslation.h"
#include "mail/MailSettingsFile.h"
#include "settings/Clock.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(u":/images/icon.png"_s));
    // The window speaks Chinese, and so do Qt's own buttons and menus (确定, 复制, 粘贴 ...): from
    // the translations folder shipped beside the program, else from Qt's own.
    QTranslator qtTranslations;
    for (const QString& folder : {QCoreApplication::applicationDirPath() + u"/translations"_s,
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (qtTranslations.load(u"qtbase_zh_CN"_s, folder)) {
            QCoreApplication::installTranslator(&qtTranslations);
            break;
        }
    }
    application.setDesktopFileName(u"sample-request"_s);
    // The toolkit's own texts (OK, Copy, Paste …) in the user's language, else in Chinese.
    installToolkitTranslation(application);
    // Message boxes speak the form's face too.
    QApplication::setFont(formFont());

    QtMessageBoxes messageBoxes;
    TrySetStyle(application, u"Metropolis UI Blue"_s, messageBoxes);

    const QString programFolder = QCoreApplication::applicationDirPath();
    const MailSettingsLoad mail = loadMailSettings(programFolder);
    if (!mail.problem.isEmpty())
        messageBoxes.error(mail.problem);

    SystemClock clock;
    TForm_Main Form_Main({programFolder, &messageBoxes, &clock, mail.settings});
    messageBoxes.setWindow(&Form_Main);
    Form_Main.show();
    return QApplication::exec();
}
