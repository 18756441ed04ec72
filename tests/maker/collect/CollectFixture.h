#pragma once

// What the tests of reading request mails and writing their table share, the collect command's
// among them: a filled-in request and the mail the program makes of it, the fixture mails, and
// the tables read back by readers that are not ours.

#include "HostProgram.h"
#include "mail/ComposeMessage.h"
#include "maker/collect/RequestTable.h"
#include "request/RequestBody.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RequestTexts)

inline const QString python = u"/usr/bin/python3"_s;
// GMime decodes a subject's encoded words with iconv, which on Windows is Windows' own code pages
// (GLib's win_iconv); Wine 8 lacks the GB18030 one (54936) that Windows has.
inline const char* const wineLacksGb18030 = "Wine has no GB18030 code page for GMime's iconv";
inline const QString fixtures = QStringLiteral(TEST_FIXTURES_DIR "/mail");

inline RequestTexts filledIn() {
    return {
        .cbb_Model = u"NV-200"_s,
        .edt_ModelNode = u"加急"_s,
        .edt_Count = u"3"_s,
        .cbb_Purpose = u"量产"_s,
        .edt_PrjectName = u"智能电表研发"_s,
        .mmo_Brief = u"为国网改造项目开发新一代智能电表，需要评估贵司的样品。"_s,
        .edt_Dur = u"6"_s,
        .edt_Dosage = u"20000"_s,
        .edt_Company = u"石家庄星河电子有限公司"_s,
        .edt_MainBusiness = u"电能计量设备"_s,
        .cbb_Person = u"民营企业"_s,
        .cbb_Region1 = u"河北省"_s,
        .cbb_Region2 = u"唐山市"_s,
        .edt__Region3 = u"路南区"_s,
        .edt_CompanyAddress = u"河北省唐山市路南区建设路1号"_s,
        .edt_CompanyPhone = u"0315-5550100"_s,
        .edt_CompanyEMail = u"info@xinghe.example"_s,
        .edt_CompanyWeb = u"http://www.xinghe.example"_s,
        .edt_Proposer = u"王小明"_s,
        .cbb_Duty = u"经理"_s,
        .edt_Phone = u"013800000000"_s,
        .edt_EMail = u"wang@xinghe.example"_s,
        .edt_Address = u"河北省唐山市路南区建设路1号研发部"_s,
        .mmo_OtherInfo = u"请尽快寄出"_s,
    };
}

inline const QString makerAccount = u"requests@example.com"_s;

// A request mail as the program composes it.
inline QByteArray requestMail(const RequestTexts& texts, const QDateTime& date) {
    const OutgoingMail mail = composeRequestMail(texts);
    return composeMessage({makerAccount, u"samples@example.com"_s, mail}, date);
}

// The fields of the body that differ, to tell what went wrong when the texts are not equal.
inline QString differences(const RequestTexts& actual, const RequestTexts& expected) {
    QString text;
    for (const RequestField& field : requestFields) {
        if (actual.*field.text != expected.*field.text)
            text +=
                u"\n%1: %2 != %3"_s.arg(field.heading, actual.*field.text, expected.*field.text);
    }
    return text;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Python reads and writes the workbooks as other programs do; under Wine, through the host.
inline QJsonObject readTable(const QString& path) {
    QByteArray json;
    if (!HostProgram::run(python, {QStringLiteral(TEST_SOURCE_DIR "/tools/read_table.py"), path},
                          120'000, &json)) {
        qWarning() << "read_table.py failed on" << path;
        return {};
    }
    return QJsonDocument::fromJson(json).object();
}

// The cells as text; a number as a spreadsheet shows it in the General format.
inline QStringList strings(const QJsonValue& row) {
    QStringList cells;
    for (const QJsonValue& cell : row.toArray())
        cells << (cell.isDouble() ? QString::number(cell.toDouble(), 'g', 15) : cell.toString());
    return cells;
}

inline qsizetype columnOf(const QString& heading) {
    return requestTableHeadings().indexOf(heading);
}

// The headings of the columns whose cells below the heading are all numbers.
inline QStringList numberColumns(const QJsonObject& xlsx) {
    const QJsonArray types = xlsx.value(u"cell_types").toArray();
    const QJsonArray rows = xlsx.value(u"rows").toArray();
    QStringList found;
    for (qsizetype column = 0; column < requestTableHeadings().size(); ++column) {
        bool numbers = types.size() > 1;
        // A blank cell reads as of type "n" too: a column of blanks holds no numbers.
        bool blank = true;
        for (qsizetype row = 1; row < types.size(); ++row) {
            numbers = numbers && types.at(row).toArray().at(column).toString() == u"n"_s;
            const QJsonValue cell = rows.at(row).toArray().at(column);
            blank = blank && cell.isString() && cell.toString().isEmpty();
        }
        if (numbers && !blank)
            found << requestTableHeadings().at(column);
    }
    return found;
}

// An earlier request of the same customer, as it might be pasted into a memo whole.
inline RequestTexts earlierRequest() {
    RequestTexts earlier = filledIn();
    earlier.edt_Dur = u"3"_s;
    earlier.edt_Dosage = u"800"_s;
    earlier.edt_Company = u"星河电子旧厂"_s;
    earlier.mmo_OtherInfo = u"上次的备注"_s;
    return earlier;
}

// A brief holding a table pasted from elsewhere whose lines look like the two lines after it,
// with the customer's own values typed into those fields.
inline RequestTexts pastedTable() {
    RequestTexts texts = filledIn();
    texts.mmo_Brief = u"国网改造项目，样品评估计划如下：\r\n项目时间\t6个月\r\n预计用量\t100"_s;
    texts.edt_Dur = u"12"_s;
    texts.edt_Dosage = u"5000"_s;
    return texts;
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
