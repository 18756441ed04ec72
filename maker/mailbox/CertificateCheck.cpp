#include "maker/mailbox/CertificateCheck.h"

#include <QDir>
#include <QFile>

#include <memory>

// Windows' certificate store first: wincrypt.h names some of OpenSSL's types as macros, which
// OpenSSL's headers take back only when they come after it.
#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincrypt.h>
#endif

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

using namespace Qt::StringLiterals;

namespace {

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};

X509* decode(const QByteArray& der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &bytes, long(der.size()));
}

// OpenSSL knows the trust store of Unix systems by its path; Windows keeps its own, which
// OpenSSL does not read by itself.
// On Unix the hashed folder alone first: OpenSSL then reads only the certificates the chain
// names, where the whole bundle file takes tens of milliseconds to parse.
bool loadSystemTrust(X509_STORE* store, bool whole) {
#ifdef _WIN32
    Q_UNUSED(whole);
    HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
    if (!system)
        return false;
    PCCERT_CONTEXT certificate = nullptr;
    while ((certificate = CertEnumCertificatesInStore(system, certificate))) {
        const auto* bytes = certificate->pbCertEncoded;
        if (X509* x509 = d2i_X509(nullptr, &bytes, long(certificate->cbCertEncoded))) {
            X509_STORE_add_cert(store, x509);
            X509_free(x509);
        }
    }
    CertCloseStore(system, 0);
    return true;
#else
    if (!whole)
        return X509_STORE_load_path(store, X509_get_default_cert_dir()) == 1;
    return X509_STORE_set_default_paths(store) == 1;
#endif
}

QString verifyError(int error, const QString& host) {
    switch (error) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return u"证书不属于 %1"_s.arg(host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return u"证书已过期"_s;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return u"证书尚未生效（请检查本机的日期和时间）"_s;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        return u"证书不是由受信任的机构签发（%1）"_s.arg(
            QString::fromUtf8(X509_verify_cert_error_string(error)));
    default:
        return u"证书无法验证（%1）"_s.arg(QString::fromUtf8(X509_verify_cert_error_string(error)));
    }
}

} // namespace

namespace {

// Verifies against the system's trust store (only its hashed folder unless `whole`) and caFile:
// the verification error, 0 when the chain verifies, -1 when the check could not be made (why).
int verify(const std::vector<QByteArray>& chain, const QString& host, const QString& caFile,
           bool whole, QString& why) {
    const std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store || !loadSystemTrust(store.get(), whole)) {
        ERR_clear_error();
        why = u"无法读取系统的受信任证书"_s;
        return -1;
    }
    if (!caFile.isEmpty() &&
        X509_STORE_load_file(store.get(), QFile::encodeName(caFile).constData()) != 1) {
        ERR_clear_error();
        why = u"caFile %1 不是可用的 PEM 证书文件"_s.arg(QDir::toNativeSeparators(caFile));
        return -1;
    }

    const std::unique_ptr<X509, X509Free> leaf(decode(chain.front()));
    const std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    if (!leaf || !untrusted) {
        why = u"服务器的证书无法解读"_s;
        return -1;
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (X509* certificate = decode(chain[i]);
            certificate && !sk_X509_push(untrusted.get(), certificate))
            X509_free(certificate);
    }

    const std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
    if (!context ||
        X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
        why = u"无法验证服务器的证书"_s;
        return -1;
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
    const QByteArray name = host.toUtf8();
    // An address (the maker's own server, named by its address) must be in the certificate as
    // an address; anything else is a host name.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData()) != 1 &&
        X509_VERIFY_PARAM_set1_host(parameters, name.constData(), 0) != 1) {
        ERR_clear_error();
        why = u"证书不属于 %1"_s.arg(host);
        return -1;
    }
    const int verified = X509_verify_cert(context.get());
    ERR_clear_error();
    return verified == 1 ? 0 : X509_STORE_CTX_get_error(context.get());
}

} // namespace

QString checkServerCertificate(const std::vector<QByteArray>& chain, const QString& host,
                               const QString& caFile) {
    if (chain.empty())
        return u"服务器没有出示证书"_s;
    QString why;
    int error = verify(chain, host, caFile, false, why);
    // A system that keeps its trust only in the bundle file: the whole store, once.
    if (error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
        error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
        error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)
        error = verify(chain, host, caFile, true, why);
    if (error < 0)
        return why;
    return error == 0 ? QString() : verifyError(error, host);
}
