#!/usr/bin/python3
"""The tests' own session bus and Secret Service (gnome-keyring in the caller's XDG_DATA_HOME),
never the user's. Started by a test under dbus-run-session, in one of two ways.

    keychain_session.py PASSWORD TOOL ARGUMENT...

Runs the collect tool twice: first with --remember-password, the password typed on a
pseudo-terminal once the question shows; then without any password source but the store. Prints
what both runs said, and what the terminal showed, as JSON.

    keychain_session.py serve

Keeps the session for a test program of its own: prints the bus's address, then one line for
each command read from standard input, until it closes:
    keyring   a keyring daemon with no keyring in it yet
    unlock    the login keyring made in it, with an empty password, as the default
The bus has the services the caller's dbus-run-session configuration gives it: with a
configuration of no service folders, no Secret Service until "keyring".
"""

import json
import os
import pty
import subprocess
import sys
import time


def has_secret_service():
    asked = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
         "string:org.freedesktop.secrets"], capture_output=True, text=True)
    return "boolean true" in asked.stdout


def make_login_keyring():
    """In the running daemon: "gnome-keyring-daemon --unlock" would start a second one."""
    import dbus
    bus = dbus.SessionBus()
    secrets = bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
    service = dbus.Interface(secrets, "org.freedesktop.Secret.Service")
    _, session = service.OpenSession("plain", dbus.String("", variant_level=1))
    internal = dbus.Interface(secrets, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface")
    collection = internal.CreateWithMasterPassword(
        {"org.freedesktop.Secret.Collection.Label": dbus.String("login")},
        (session, dbus.ByteArray(b""), dbus.ByteArray(b""), "text/plain"))
    service.SetAlias("default", collection)
    return True


def serve():
    daemon = None
    print(os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)
    for command in sys.stdin:
        command = command.strip()
        if command == "keyring":
            if daemon is None:
                # In the foreground, so that it ends with this session and not after it.
                daemon = subprocess.Popen(
                    ["gnome-keyring-daemon", "--foreground", "--components=secrets"],
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
                while not has_secret_service() and daemon.poll() is None:
                    time.sleep(0.05)
            ready = has_secret_service()
        elif command == "unlock":
            ready = make_login_keyring()
        else:
            ready = False
        print(command, "ready" if ready else "failed", flush=True)
    if daemon is not None:
        daemon.terminate()
        daemon.wait()


def run_tool_twice(password, tool):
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


if sys.argv[1] == "serve":
    serve()
else:
    run_tool_twice(sys.argv[1].encode(), sys.argv[2:])
