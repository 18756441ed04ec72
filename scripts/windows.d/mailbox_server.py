#!/usr/bin/python3
"""The collect step's mail server: a Dovecot of its own in FOLDER, holding MAILS request mails in
its INBOX, with a CA and a server certificate made for the step (FOLDER/ca.pem names the CA), a
STARTTLS listener and an implicit-TLS listener on free loopback ports. The password of its one
user comes from SAMPLE_MAILBOX_PASSWORD. Prints "ready <starttls port> <implicit port>" once both
listen, and stops Dovecot when its standard input closes.

    mailbox_server.py FOLDER MAILS
"""

import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../bench"))
from bench import MAILBOX_USER, REQUEST_BODY, free_port, request_mail  # noqa: E402


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True)


def make_certificates(folder):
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
    password = os.environ["SAMPLE_MAILBOX_PASSWORD"]
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)  # Dovecot's own processes run as other users
    cert, key = make_certificates(folder)
    # Dovecot does not read mail as root: the mail user is then nobody.
    uid, gid = (65534, 65534) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
    maildir = os.path.join(folder, "mail/Maildir")
    for part in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, part), exist_ok=True)
    for n in range(count):
        name = "%d.M%dP1.collect-step" % (1715000000 + n, n)
        with open(os.path.join(maildir, "new", name), "wb") as out:
            out.write(request_mail(n, REQUEST_BODY.format(n=n)))
    if os.geteuid() == 0:
        for top, dirs, files in os.walk(os.path.join(folder, "mail")):
            for path in [top] + [os.path.join(top, f) for f in dirs + files]:
                os.chown(path, uid, gid)
    with open(os.path.join(folder, "passwd"), "w") as users:
        users.write("%s:{PLAIN}%s::::\n" % (MAILBOX_USER, password))
    os.chmod(os.path.join(folder, "passwd"), 0o644)
    starttls_port, implicit_port = free_port(), free_port()
    unprivileged = ""
    if os.geteuid() != 0:
        user = os.environ.get("USER", "")
        unprivileged = "default_internal_user = %s\ndefault_login_user = %s\n" % (user, user)
    config = os.path.join(folder, "dovecot.conf")
    with open(config, "w") as conf:
        conf.write(
            "protocols = imap\nlisten = 127.0.0.1\n%sbase_dir = %s/run\nstate_dir = %s/state\n"
            "log_path = %s/dovecot.log\nssl = yes\nssl_cert = <%s\nssl_key = <%s\n"
            "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %s/passwd\n}\n"
            "userdb {\n  driver = static\n  args = uid=%d gid=%d home=%s/mail\n}\n"
            "mail_location = maildir:%s\nfirst_valid_uid = 0\n"
            "service imap-login {\n  inet_listener imap {\n    port = %d\n  }\n"
            "  inet_listener imaps {\n    port = %d\n    ssl = yes\n  }\n}\n"
            % (unprivileged, folder, folder, folder, cert, key, folder, uid, gid, folder,
               maildir, starttls_port, implicit_port))
    # It keeps the caller's output open: none of it is read here.
    subprocess.run(["dovecot", "-c", config], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for port in (starttls_port, implicit_port):
            for _ in range(200):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            else:
                sys.exit("mailbox_server.py: dovecot does not listen on %d" % port)
        print("ready %d %d" % (starttls_port, implicit_port), flush=True)
        sys.stdin.read()
    finally:
        subprocess.run(["doveadm", "-c", config, "stop"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
