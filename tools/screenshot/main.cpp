// Draws the request window as a customer first sees it into a PNG, for the README.
//
//   sample-request-screenshot <program folder> <output.png>
//
// The program folder holds config.xml and mail.ini as beside the real program.

#include "form/MainFrm.h"
#include "form/MainFrmLayoutTable.h"
#include "form/TrySetStyle.h"
#include "mail/MailSettingsFile.h"
#include "settings/Clock.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: sample-request-screenshot <program folder> <output.png>\n");
        return 2;
    }
    QtMessageBoxes messageBoxes(formtable::windowTitleText());
    TrySetStyle(application, u"Metropolis UI Blue"_s, messageBoxes);
    SystemClock clock;
    TForm_Main form(
        {arguments.at(1), &messageBoxes, &clock, loadMailSettings(arguments.at(1)).settings});
    form.show();
    QApplication::processEvents();
    if (!form.grab().save(arguments.at(2), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
