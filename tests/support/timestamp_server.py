#!/usr/bin/env python3
"""A time-stamp server (RFC 3161 over HTTP) on loopback for the signing tests: openssl ts answers
each request with a certificate of its own, made in FOLDER (tsa.pem is what a verifier trusts).
Prints "ready PORT" once it serves and stops when its standard input closes."""
import argparse
import http.server
import os
import subprocess
import sys
import tempfile
import threading

CONFIG = """[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = {folder}/serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def make_authority(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tsa.cnf"), "w") as config:
        config.write(CONFIG.format(folder=folder))
    with open(os.path.join(folder, "serial"), "w") as serial:
        serial.write("01\n")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=Test time-stamp authority",
         "-addext", "extendedKeyUsage=critical,timeStamping",
         "-addext", "keyUsage=critical,digitalSignature",
         "-keyout", os.path.join(folder, "tsa.key"), "-out", os.path.join(folder, "tsa.pem")],
        check=True, capture_output=True)


def handler_for(folder):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with tempfile.TemporaryDirectory() as work:
                query_file = os.path.join(work, "query.tsq")
                reply_file = os.path.join(work, "reply.tsr")
                with open(query_file, "wb") as out:
                    out.write(query)
                made = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                     "-queryfile", query_file, "-inkey", os.path.join(folder, "tsa.key"),
                     "-signer", os.path.join(folder, "tsa.pem"), "-out", reply_file],
                    capture_output=True)
                if made.returncode != 0:
                    self.send_error(400)
                    return
                with open(reply_file, "rb") as reply:
                    data = reply.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *arguments):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder")
    folder = os.path.abspath(parser.parse_args().folder)
    make_authority(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
