// The floor under the STARTTLS delivery rows that no code of the program can lower: a bare Qt
// program that makes one QSslSocket, for which Qt loads its TLS backends and starts OpenSSL (its
// settings, its random generator, Qt's list of ciphers), then exits.
//
//   bench-tls-start tls   one QSslSocket; exit code 0 when Qt has a TLS backend
//   bench-tls-start tcp   one QTcpSocket: the same program without TLS

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstring>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "tls") == 0) {
        const QSslSocket socket;
        return QSslSocket::supportsSsl() ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "tcp") == 0) {
        const QTcpSocket socket;
        return 0;
    }
    return 2;
}
