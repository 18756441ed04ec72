#include "mail/MailTls.h"

#include <algorithm>

QString tlsName(MailTls tls) {
    const auto known = std::ranges::find(tlsNames, tls, &TlsName::tls);
    return known == tlsNames.end() ? QString() : known->name.toString();
}
