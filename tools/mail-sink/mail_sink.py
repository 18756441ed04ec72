#!/usr/bin/python3
"""A local SMTP server that keeps every mail it receives as a raw .eml file.

Used by the mail tests and by scripts/run, so the program can deliver a request without a real
mail provider. Prints "ready <port>" once it accepts connections; stops on SIGTERM or when its
standard input is closed.
"""

import argparse
import os
import signal
import socket
import ssl
import sys
import tempfile
import threading
import uuid

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class SaveToOutbox:
    def __init__(self, outbox, refused_recipients=()):
        self.outbox = outbox
        self.refused_recipients = {address.lower() for address in refused_recipients}

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused_recipients:
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        name = "%s.eml" % uuid.uuid4().hex
        # Written under a temporary name first: a reader never sees half a mail.
        fd, temporary = tempfile.mkstemp(dir=self.outbox, suffix=".part")
        with os.fdopen(fd, "wb") as out:
            out.write(envelope.original_content or envelope.content)
        os.replace(temporary, os.path.join(self.outbox, name))
        return "250 OK"


def make_authenticator(user, password, log_path):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if log_path:
            # Whether the account reached us inside TLS; never the account itself.
            encrypted = server.transport.get_extra_info("ssl_object") is not None
            with open(log_path, "a") as log:
                log.write("tls\n" if encrypted else "clear\n")
        accepted = (
            isinstance(auth_data, LoginPassword)
            and auth_data.login == user.encode()
            and auth_data.password == password.encode()
        )
        # handled=False lets aiosmtpd answer 535 itself; otherwise the client hears nothing.
        return AuthResult(success=accepted, handled=False)

    return authenticate


def free_port(host):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--outbox", required=True, help="folder for the received .eml files")
    parser.add_argument("--auth", metavar="USER:PASSWORD", help="offer AUTH LOGIN for this account")
    parser.add_argument(
        "--auth-required", action="store_true", help="refuse mail from a client not logged in"
    )
    parser.add_argument(
        "--auth-log", metavar="FILE", help='append "tls" or "clear" per login attempt'
    )
    parser.add_argument("--tls-cert", help="PEM certificate; enables STARTTLS")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    parser.add_argument(
        "--implicit-tls", action="store_true", help="TLS from the first byte instead of STARTTLS"
    )
    parser.add_argument(
        "--refuse-recipient", action="append", default=[], metavar="ADDRESS",
        help="answer 550 to RCPT TO for this address (repeatable)",
    )
    args = parser.parse_args()

    os.makedirs(args.outbox, exist_ok=True)
    port = args.port or free_port(args.host)
    options = {"decode_data": False}
    if args.auth:
        user, _, password = args.auth.partition(":")
        options["authenticator"] = make_authenticator(user, password, args.auth_log)
        options["auth_require_tls"] = False
        options["auth_required"] = args.auth_required
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        # tls_context offers STARTTLS; ssl_context means TLS from the first byte.
        options["ssl_context" if args.implicit_tls else "tls_context"] = context

    controller = Controller(
        SaveToOutbox(args.outbox, args.refuse_recipient),
        hostname=args.host,
        port=port,
        server_hostname="localhost",
        **options,
    )
    controller.start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())

    def wait_for_stdin_closed():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            stop.set()

    threading.Thread(target=wait_for_stdin_closed, daemon=True).start()
    print("ready %d" % port, flush=True)
    try:
        stop.wait()
    except KeyboardInterrupt:
        pass
    controller.stop()


if __name__ == "__main__":
    main()
