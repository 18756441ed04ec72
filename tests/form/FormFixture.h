#pragma once

#include "form/MainFrm.h"
#include "mail/SendMail.h"
#include "support/FixedClock.h"
#include "support/RecordingMessageBoxes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A program folder of its own, with an optional config.xml, and a window made in it.
struct FormFixture {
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

    TForm_Main& createForm() { return createForm(environment().mailSettings); }

    TForm_Main& createForm(const MailSettings& mailSettings) {
        FormEnvironment withMail = environment();
        withMail.mailSettings = mailSettings;
        form = std::make_unique<TForm_Main>(withMail);
        return *form;
    }

    FormEnvironment environment() {
        MailSettings mail;
        mail.recipientAddress = QStringLiteral("s@norvane.com");
        return {folder.path(), &boxes, &clock, mail, &SendMail};
    }

    QTemporaryDir folder;
    RecordingMessageBoxes boxes;
    FixedClock clock;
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
