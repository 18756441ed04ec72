#!/usr/bin/python3
"""Runs the collect tool twice in a session bus of its own with a Secret Service of its own
(gnome-keyring in the caller's XDG_DATA_HOME): first with --remember-password, the password typed
on a pseudo-terminal once the question shows; then without any password source but the store.
Prints what both runs said, and what the terminal showed, as JSON. Started by the test under
dbus-run-session.

    keychain_session.py PASSWORD TOOL ARGUMENT...
"""

import json
import os
import pty
import subprocess
import sys

password, tool = sys.argv[1].encode(), sys.argv[2:]
environment = dict(os.environ)
environment.pop("SAMPLE_MAILBOX_PASSWORD", None)
# An empty password for the new login keyring, read from standard input.
subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"\n",
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

leader, follower = pty.openpty()
first = subprocess.Popen(tool + ["--remember-password"], stdin=follower,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
os.close(follower)
said = b""
while "：".encode() not in said:  # the question's last character
    chunk = first.stderr.read1(4096)
    if not chunk:
        break
    said += chunk
os.write(leader, password + b"\n")
said += first.stderr.read()
first.wait()
os.set_blocking(leader, False)
try:
    shown = os.read(leader, 65536)
except OSError:
    shown = b""

second = subprocess.run(tool, stdin=subprocess.DEVNULL, capture_output=True, env=environment)
json.dump({"first": {"code": first.returncode, "err": said.decode()},
           "terminal": shown.decode(errors="replace"),
           "second": {"code": second.returncode, "err": second.stderr.decode()}}, sys.stdout)
