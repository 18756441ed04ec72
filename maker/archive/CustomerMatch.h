#pragma once

#include <QString>

struct ReceivedRequest;

// The keys that tell one customer's requests: two requests with one key equal belong to the same
// customer. Each is null when the field gives nothing to match on, and a null key matches
// nothing. Kept in indexed columns, filled when a request is stored and by the upgrade.
struct CustomerKeys {
    // The mobile number's digits (phoneDigits() of its compatibility form: full-width digits as
    // half-width, spaces, dashes, +86 and 0086 aside); null for fewer than 7 digits or a text
    // that is not a number.
    QString phone;
    // The applicant's e-mail address, trimmed, without case. Not the mail's From: the customers'
    // program sends every request from the maker's own account.
    QString mail;
    // The company's name in its compatibility form (NFKC: full-width letters, digits and
    // brackets as half-width), without spaces and case; null for a name of one character, one
    // without a letter ("--") or what stands for none (个人, 无, 暂无 …).
    QString company;
};

CustomerKeys customerKeys(const ReceivedRequest& request);
QString phoneKey(const QString& mobile);
QString mailKey(const QString& address);
QString companyKey(const QString& company);

struct sqlite3;

// The SQL functions customer_phone_key(), customer_mail_key() and customer_company_key() on the
// connection, for the upgrade that keys the requests held before; false when they could not be
// added.
bool addCustomerKeyFunctions(sqlite3* db);
