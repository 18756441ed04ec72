/*
 * Turns the calls of the check's parts into CheckLines and hands each to the caller's callback at
 * once, keeping only whether one has failed. The options and the callback are held by reference,
 * so both must outlive the report.
 */
#include "maker/check/CheckReport.h"

#include "mail/MailSettingsFile.h"

#include <QDir>

using namespace Qt::StringLiterals;

using Mark = CheckLine::Mark;

CheckReport::CheckReport(const DeploymentCheckOptions& options,
                         const std::function<void(const CheckLine&)>& report)
    : m_options(options), m_report(report), m_folder(QDir(options.folder).absolutePath()) {}

void CheckReport::pass(const QString& step, const QString& detail) {
    m_report({Mark::Passed, step, detail, {}});
}

void CheckReport::fail(const QString& step, const QString& detail, const QString& advice) {
    // Nothing sets this back to true, so one failure decides the result whatever passes later.
    m_passed = false;
    m_report({Mark::Failed, step, detail, advice});
}

void CheckReport::warn(const QString& step, const QString& detail) {
    m_report({Mark::Warning, step, detail, {}});
}

// Leaves m_passed as it is: a skipped step does not fail the check by itself.
void CheckReport::skip(const QString& step, const QString& because) {
    m_report({Mark::Skipped, step, u"未检查：先修正 %1"_s.arg(because), {}});
}

void CheckReport::progress(const QString& step, const QString& detail) {
    m_report({Mark::Progress, step, detail, {}});
}

QString CheckReport::path(const QString& name) const {
    return QDir::toNativeSeparators(QDir(m_folder).filePath(name));
}

QString CheckReport::named(const QString& text) const {
    return withKeyNames(text, m_options.keyNames);
}

QString CheckReport::tlsSetting(MailTls tls) const {
    return named(u"{tls=%1}"_s.arg(tlsName(tls)));
}
