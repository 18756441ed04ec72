/*
 * Turns the phone number, mail address and company name of a request into keys that can be
 * compared for equality. Each text is normalized and freed of spaces before its own test, and one
 * that fails the test gives a null key. customerKeys() builds the three from a request in C++,
 * while the SQL functions run the same code through keyFunction(), so a text gets the same key
 * either way.
 */
#include "maker/archive/CustomerMatch.h"

#include "maker/archive/ReceivedRequest.h"
#include "maker/archive/RequestFilter.h"

#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Full-width letters, digits and signs, as an input method gives them, as their half-width forms.
QString compatible(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).trimmed();
}

QString withoutSpaces(QString text) {
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

} // namespace

QString phoneKey(const QString& mobile) {
    // Normalized first, so that full-width digits pass the plain 0 to 9 test below.
    const QString digits = phoneDigits(withoutSpaces(compatible(mobile)));
    // Fewer digits are an extension or a typing slip, not a customer's number.
    const bool number =
        digits.size() >= 7 &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return number ? digits : QString();
}

QString mailKey(const QString& address) {
    const QString key = withoutSpaces(compatible(address)).toCaseFolded();
    return key.contains(u'@') ? key : QString();
}

QString companyKey(const QString& company) {
    const QString key = withoutSpaces(compatible(company)).toCaseFolded();
    // What customers without a company write there would make one customer of them all.
    static const QStringList placeholders{u"个人"_s, u"无"_s,  u"暂无"_s, u"没有"_s,
                                          u"未知"_s, u"n/a"_s, u"none"_s};
    // QChar::isLetter() holds for common Chinese characters too, so a name of two of them passes,
    // while "2024" does not.
    const bool named = key.size() >= 2 &&
                       std::any_of(key.begin(), key.end(), [](QChar c) { return c.isLetter(); });
    // Compared after folding and the removal of spaces, so "N / A" is caught by the entry "n/a".
    return named && !placeholders.contains(key) ? key : QString();
}

CustomerKeys customerKeys(const ReceivedRequest& request) {
    const RequestTexts& texts = request.texts;
    return {phoneKey(texts.*requestField(u"mobilePhone").text),
            mailKey(texts.*requestField(u"applicantEmail").text),
            companyKey(texts.*requestField(u"companyName").text)};
}

namespace {

template <QString (*key)(const QString&)>
void keyFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    // The length is asked for after sqlite3_value_text(), which may convert the value, so that it
    // counts the UTF-8 bytes. SQL NULL goes in as a null QString.
    const QString result =
        key(text ? QString::fromUtf8(text, sqlite3_value_bytes(values[0])) : QString());
    if (result.isNull()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray utf8 = result.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes, since utf8 is gone when this returns.
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

bool addCustomerKeyFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function(db, "customer_phone_key", 1, flags, nullptr,
                                   keyFunction<phoneKey>, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "customer_mail_key", 1, flags, nullptr, keyFunction<mailKey>,
                                   nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "customer_company_key", 1, flags, nullptr,
                                   keyFunction<companyKey>, nullptr, nullptr) == SQLITE_OK;
}
