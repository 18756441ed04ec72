/*
 * Gives the form tests a window whose surroundings they control: two temporary folders, a recorder
 * for message boxes and a clock they can set. A test passes the text of a settings document or
 * none, asks for a window and drives its fields directly. Asking again replaces the window over
 * the same folders, which is how tests imitate the next start. The functions at the end supply a
 * settings document and a set of entries made to fit it.
 */
#pragma once

#include "form/MainFrm.h"
#include "mail/SendMail.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>

// A program folder of its own, with an optional config.xml, a data folder of its own for the
// draft, and a window made in them. No test sees another's draft or the developer's own.
struct FormFixture {
    // A null array means no config.xml at all, while an empty but non-null one still writes an
    // empty file.
    explicit FormFixture(const QByteArray& configXml = {}) {
        if (!configXml.isNull())
            writeConfig(configXml);
    }

    void writeConfig(const QByteArray& configXml) const {
        QFile file(configPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(configXml);
    }

    QString configPath() const { return folder.filePath(QStringLiteral("config.xml")); }
    // The subfolder is only named here, not made; a test that puts a file there by hand has to
    // create it first.
    QString draftPath() const {
        return dataFolder.filePath(QStringLiteral("sample-request/draft.json"));
    }

    TForm_Main& createForm() { return createForm(environment().mailSettings); }

    // The new window is built before the old one is destroyed, without a close(); references from
    // an earlier call dangle from then on.
    TForm_Main& createForm(const MailSettings& mailSettings) {
        FormEnvironment withMail = environment();
        withMail.mailSettings = mailSettings;
        form = std::make_unique<TForm_Main>(withMail);
        return *form;
    }

    // The result points to this fixture's boxes and clock, so a window built from it must not
    // outlive the fixture.
    FormEnvironment environment() {
        MailSettings mail;
        mail.recipientAddress = QStringLiteral("s@norvane.com");
        return {folder.path(), &boxes, &clock, mail, &SendMail, draftPath()};
    }

    QTemporaryDir folder;
    QTemporaryDir dataFolder;
    RecordingMessageBoxes boxes;
    FixedClock clock;
    // Declared last so that it is destroyed first, while the boxes, the clock and both folders
    // still exist.
    std::unique_ptr<TForm_Main> form;
};

// The settings document the tests start from: every list with a few entries.
inline QByteArray sampleConfig() {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<SAMPLE>\n"
                             "\t<COMBOBOXS>\n"
                             "\t\t<CBB_MODEL items=\"NV-100|NV-200|NV-300\"/>\n"
                             "\t\t<CBB_PERSON items=\"国有企业|民营企业\"/>\n"
                             "\t\t<CBB_PURPOSE items=\"研发|量产\"/>\n"
                             "\t\t<CBB_DUTY items=\"工程师|经理\"/>\n"
                             "\t\t<CBB_REGION items=\"河北省|山西省|Shanghai\">\n"
                             "\t\t\t<CITY parentText=\"河北省\" items=\"石家庄市|唐山市\"/>\n"
                             "\t\t\t<CITY parentText=\"山西省\" items=\"太原市\"/>\n"
                             "\t\t\t<CITY parentText=\"Shanghai\" items=\"Huangpu|Xuhui\"/>\n"
                             "\t\t</CBB_REGION>\n"
                             "\t</COMBOBOXS>\n"
                             "</SAMPLE>\n");
}

// Every field filled the way a customer might, Chinese wherever it can be.
inline void fillInCompletely(TForm_Main& form) {
    using namespace Qt::StringLiterals;
    form.cbb_Model->setCurrentIndex(1);
    form.edt_ModelNode->setText(u"加急"_s);
    form.edt_Count->setText(u"3"_s);
    form.cbb_Purpose->setEditText(u"量产"_s);
    form.edt_PrjectName->setText(u"智能电表研发"_s);
    form.mmo_Brief->setPlainText(
        u"为国网改造项目开发新一代智能电表，\n需要评估贵司的电阻和电容样品。"_s);
    form.edt_Dur->setText(u"六"_s);
    form.edt_Dosage->setText(u"20000"_s);
    form.edt_Company->setText(u"石家庄星河电子有限公司"_s);
    form.edt_MainBusiness->setText(u"电能计量设备"_s);
    form.cbb_Person->setCurrentIndex(1);
    // The province goes first because choosing one refills the city list: index 0 is 河北省, and
    // index 1 of its cities is then 唐山市, which agrees with the address below.
    form.cbb_Region1->setCurrentIndex(0);
    form.cbb_Region2->setCurrentIndex(1);
    form.edt__Region3->setText(u"路南区"_s);
    form.edt_CompanyAddress->setText(u"河北省唐山市路南区建设路1号"_s);
    form.edt_CompanyPhone->setText(u"0315-5550100"_s);
    form.edt_CompanyEMail->setText(u"info@xinghe.example"_s);
    form.edt_CompanyWeb->setText(u"http://www.xinghe.example"_s);
    form.edt_Proposer->setText(u"王小明"_s);
    form.cbb_Duty->setCurrentIndex(1);
    form.edt_Phone->setText(u"13800000000"_s);
    form.edt_EMail->setText(u"wang@xinghe.example"_s);
    form.edt_Address->setText(u"河北省唐山市路南区建设路1号研发部"_s);
    form.mmo_OtherInfo->setPlainText(u"请尽快寄出"_s);
}
