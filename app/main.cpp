#include "app/DeliveryModuleLoader.h"
#include "form/Fonts.h"
#include "form/MainFrm.h"
#include "form/MainFrmLayoutTable.h"
#include "form/TrySetStyle.h"
#include "mail/MailSettingsFile.h"
#include "request/RequestDraft.h"
#include "settings/Clock.h"
#include "ui/QtMessageBoxes.h"
#include "ui/ToolkitTranslation.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(u":/images/icon.png"_s));
    // Names the user's own data folder, where the draft is kept, whatever the program file is
    // called.
    QCoreApplication::setApplicationName(u"sample-request"_s);
    application.setDesktopFileName(u"sample-request"_s);
    // The toolkit's own texts (OK, Copy, Paste …) in the user's language, else in Chinese.
    installToolkitTranslation(application);
    // Message boxes speak the form's face too.
    QApplication::setFont(formFont());

    QtMessageBoxes messageBoxes(formtable::windowTitleText());
    TrySetStyle(application, u"Metropolis UI Blue"_s, messageBoxes);

    const QString programFolder = QCoreApplication::applicationDirPath();
    const MailSettingsLoad mail = loadMailSettings(programFolder);
    if (!mail.problem.isEmpty())
        messageBoxes.error(mail.problem);

    SystemClock clock;
    TForm_Main Form_Main({programFolder, &messageBoxes, &clock, mail.settings,
                          &sendMailThroughModule, draftFilePath()});
    messageBoxes.setWindow(&Form_Main);
    Form_Main.show();
    return QApplication::exec();
}
