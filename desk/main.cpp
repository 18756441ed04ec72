// sample-request-desk: the maker's window over the deployment folder that goes to the customers.

#include "desk/DeploymentPage.h"
#include "desk/DeskSettings.h"
#include "desk/DeskTray.h"
#include "desk/DeskWindow.h"
#include "desk/LazyPage.h"
#include "desk/QtChangesQuestion.h"
#include "desk/RequestsPage.h"
#include "desk/StatisticsPage.h"
#include "form/MailboxLines.h"
#include "maker/archive/RequestArchive.h"
#include "maker/deployment/ProvinceOrder.h"
#include "maker/mailbox/MailboxSettingsSaving.h"
#include "maker/run/RegularExpressionJit.h"
#include "tools/common/CoreDumps.h"
#include "ui/ToolkitTranslation.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTabWidget>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    keepOutOfCoreDumps();
    avoidRegularExpressionJitStacks();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"sample-request-desk"_s);
    application.setWindowIcon(QIcon(u":/images/icon.png"_s));
    installToolkitTranslation(application);

    DeskWindow window;
    MessageBoxes& messageBoxes = window.messageBoxes();
    QtChangesQuestion changesQuestion;
    // The pages behind the first tab are built when first shown: the window's first paint waits
    // for the requests alone. The customers' window measures the addresses it would cut in its
    // own fonts, without a widget: the one thing of that window the desk takes.
    auto* deploymentTab = new LazyPage(
        DeploymentPage::tabTitle(),
        [&](QWidget* parent) {
            return new DeploymentPage({&messageBoxes, &changesQuestion, u":/examples"_s,
                                       QCoreApplication::applicationDirPath(), linesCuttingMailbox},
                                      parent);
        },
        &window);
    window.insertPage(-1, deploymentTab);
    // The requests first: the archive the collect command fills, and its mailbox.ini beside it.
    RequestsPageEnvironment requestsEnvironment{&messageBoxes, RequestArchive::defaultPath(),
                                                defaultMailboxIniPath()};
    // The reply account's Sent folder, read after the mailbox: answers sent from any mail
    // program (web mail among them) join their requests.
    requestsEnvironment.sentFolder = []() -> std::optional<SentFolderAccount> {
        const ReplyAccount account = DeskSettings::replyAccount();
        if (account.imapHost.trimmed().isEmpty() || !replyAccountProblem(account).isEmpty())
            return std::nullopt;
        return SentFolderAccount{account.imapSettings(), account.credentialKey()};
    };
    auto* requests = new RequestsPage(requestsEnvironment, &window);
    window.insertPage(0, requests);
    // The charts of the requests the requests page shows, beside it; nothing of Qt Charts runs
    // before the tab is first shown.
    auto* statisticsTab = new LazyPage(
        StatisticsPage::tabTitle(),
        [&window, requests](QWidget* parent) {
            auto* statistics =
                new StatisticsPage({&window.messageBoxes(), RequestArchive::defaultPath()}, parent);
            followRequestsPage(*statistics, *requests, *window.tabs());
            return statistics;
        },
        &window);
    window.insertPage(1, statisticsTab);
    window.tabs()->setCurrentIndex(0);
    // The 省份 filter in the order the customers' window offers the provinces: the shipped
    // list's until a deployment folder is open, then that folder's.
    const QStringList shippedProvinces = deploymentProvinces(u":/examples/config.xml"_s);
    requests->setProvinceOrder(shippedProvinces);
    QObject::connect(window.tabs(), &QTabWidget::currentChanged, requests, [=] {
        const QStringList folderProvinces =
            deploymentTab->isBuilt()
                ? static_cast<DeploymentPage*>(deploymentTab->page())->provinceNames()
                : QStringList();
        requests->setProvinceOrder(folderProvinces.isEmpty() ? shippedProvinces : folderProvinces);
    });
    changesQuestion.setWindow(&window);
    // New requests said from the tray, and the window kept there when the maker chose so.
    new DeskTray(window, *requests);

    // A folder named on the command line opens at once (a shortcut can carry it).
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1) {
        static_cast<DeploymentPage*>(deploymentTab->page())->openFolder(arguments.at(1));
        window.tabs()->setCurrentWidget(deploymentTab);
    }

    // The whole desk fits a 1366 × 768 screen; one that size or smaller gets it maximised.
    const QRect available = window.screen()->availableGeometry();
    const QSize wanted(1366, 768);
    window.resize(wanted.boundedTo(available.size()));
    window.move(available.center() - window.rect().center());
    if (available.width() <= wanted.width() || available.height() <= wanted.height())
        window.showMaximized();
    else
        window.show();
    return QApplication::exec();
}
