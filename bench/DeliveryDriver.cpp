// The program's side of the delivery measurement: hands one request mail — the body of a fully
// filled-in form — to the program's delivery with the mail.ini of a program folder, as the submit
// button does: through the delivery module, which it loads at the first send.
//
//   bench-delivery send <program folder> <count>
//       sends <count> times in one process; prints, per send, the milliseconds from the call to
//       the success message. Exit code 0 when every send succeeded.
//   bench-delivery message <program folder> <file>
//       writes the same mail, as it goes over the wire, for the other mailer to send.

#include "app/DeliveryModuleLoader.h"
#include "mail/ComposeMessage.h"
#include "mail/MailSettingsFile.h"
#include "mail/UnEncryptString.h"
#include "request/RequestBody.h"
#include "request/RequestMail.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

RequestTexts filledForm() {
    return {
        .cbb_Model = u"SRX-C202 多层陶瓷电容 1206"_s,
        .edt_ModelNode = u"耐压 50V，X7R 材质"_s,
        .edt_Count = u"20"_s,
        .cbb_Purpose = u"新产品研发"_s,
        .edt_PrjectName = u"工业网关电源板改版"_s,
        .mmo_Brief = u"为新一代工业网关设计宽压输入电源板，需要评估多款电容在高温高湿环境下的"
                     u"寿命与温漂表现。\r\n计划三个月内完成样机并送第三方实验室测试。"_s,
        .edt_Dur = u"6"_s,
        .edt_Dosage = u"200000"_s,
        .edt_Company = u"石家庄恒远电子科技有限公司"_s,
        .edt_MainBusiness = u"工业通信设备的研发与制造"_s,
        .cbb_Person = u"民营企业"_s,
        .cbb_Region1 = u"河北省"_s,
        .cbb_Region2 = u"石家庄市"_s,
        .edt__Region3 = u"高新区"_s,
        .edt_CompanyAddress = u"河北省石家庄市高新区天山大街 266 号"_s,
        .edt_CompanyPhone = u"0311-85550123"_s,
        .edt_CompanyEMail = u"info@hengyuan-elec.example"_s,
        .edt_CompanyWeb = u"http://www.hengyuan-elec.example"_s,
        .edt_Proposer = u"王晓明"_s,
        .cbb_Duty = u"硬件工程师"_s,
        .edt_Phone = u"13800138000"_s,
        .edt_EMail = u"wangxm@hengyuan-elec.example"_s,
        .edt_Address = u"河北省石家庄市高新区天山大街 266 号 3 号楼研发部"_s,
        .mmo_OtherInfo = u"请随样品附上规格书与可靠性报告。\r\n如需我方签署保密协议请提前告知。"_s,
    };
}

int usage() {
    std::fprintf(stderr, "usage: bench-delivery send <program folder> <count>\n"
                         "       bench-delivery message <program folder> <file>\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return usage();
    const MailSettingsLoad mail = loadMailSettings(arguments.at(2));
    if (!mail.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(mail.problem));
        return 1;
    }
    const RequestTexts form = filledForm();
    const OutgoingMail request = composeRequestMail(form);

    if (arguments.at(1) == u"message") {
        const MailContent content{UnEncryptString(mail.settings.senderAddress, mail.settings.key),
                                  mail.settings.recipientAddress, request};
        QFile out(arguments.at(3));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(composeMessage(content, QDateTime::currentDateTime())) < 0)
            return 1;
        return 0;
    }
    if (arguments.at(1) != u"send")
        return usage();

    const int count = arguments.at(3).toInt();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        qint64 untilMessage = -1;
        clock.start();
        const bool sent = sendMailThroughModule(mail.settings, request, [&](const QString& text) {
            if (untilMessage < 0)
                untilMessage = clock.nsecsElapsed();
            if (text != u"邮件发送成功!"_s)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        if (!sent)
            return 1;
        std::printf("%.3f\n", double(untilMessage) / 1e6);
    }
    return 0;
}
