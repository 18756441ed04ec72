#!/usr/bin/python3
"""The collect step's mail server: the benchmark's Dovecot in FOLDER, holding MAILS request mails
in its folder "requests", with a CA and a server certificate made for the step (FOLDER/ca.pem
names the CA), a STARTTLS and an implicit-TLS listener on free loopback ports. The password of
its one user (bench.MAILBOX_USER) comes from SAMPLE_MAILBOX_PASSWORD. Prints
"ready <starttls port> <implicit port>" once both listen, and stops Dovecot when its standard
input closes.

    mailbox_server.py FOLDER MAILS
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../bench"))
from bench import REQUEST_BODY, Dovecot, request_mail  # noqa: E402


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def ca_signed_certificate(folder):
    """A CA of the step and a certificate it signs for 127.0.0.1 and localhost."""
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    cert, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
    request, extensions = os.path.join(folder, "server.csr"), os.path.join(folder, "server.ext")
    openssl("req", "-x509", "-nodes", "-newkey", "rsa:2048", "-days", "2", "-subj",
            "/CN=sample-request collect step CA", "-keyout", ca_key, "-out", ca)
    openssl("req", "-nodes", "-newkey", "rsa:2048", "-subj", "/CN=localhost", "-keyout", key,
            "-out", request)
    with open(extensions, "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
            "-days", "2", "-extfile", extensions, "-out", cert)
    return cert, key


def main():
    folder, count = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    mails = [request_mail(n, REQUEST_BODY.format(n=n)) for n in range(count)]
    server = Dovecot(folder, {"requests": mails}, password=os.environ["SAMPLE_MAILBOX_PASSWORD"],
                     starttls=True, certificate=ca_signed_certificate)
    try:
        print("ready %d %d" % (server.starttls_port, server.port), flush=True)
        sys.stdin.read()
    finally:
        server.stop()


if __name__ == "__main__":
    main()
