#pragma once

#include "mail/MailTls.h"
#include "maker/check/DeploymentCheck.h"

#include <QString>

#include <functional>

// The lines of one deployment check as its parts write them, each passed on as it is made; a
// failed line fails the whole check. The lines name what mail.ini holds as the options ask.
class CheckReport {
public:
    CheckReport(const DeploymentCheckOptions& options,
                const std::function<void(const CheckLine&)>& report);

    void pass(const QString& step, const QString& detail);
    void fail(const QString& step, const QString& detail, const QString& advice);
    void warn(const QString& step, const QString& detail);
    // The step could not be checked: `because` names what to put right first.
    void skip(const QString& step, const QString& because);
    void progress(const QString& step, const QString& detail);

    // No line failed.
    bool passed() const { return m_passed; }
    const DeploymentCheckOptions& options() const { return m_options; }
    // The deployment folder, absolute.
    const QString& folder() const { return m_folder; }
    // A file of the folder, as the maker's system writes its path.
    QString path(const QString& name) const;
    // The lines speak of the desk's form, not of mail.ini's keys.
    bool forDesk() const { return m_options.keyNames != nullptr; }
    // The text with each {key} of mail.ini in the words of whoever reads the lines.
    QString named(const QString& text) const;
    // A value of tls alone, as named() names {tls=implicit} in a text.
    QString tlsSetting(MailTls tls) const;

private:
    const DeploymentCheckOptions& m_options;
    const std::function<void(const CheckLine&)>& m_report;
    const QString m_folder;
    bool m_passed = true;
};
