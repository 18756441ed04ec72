#!/usr/bin/python3
"""The steps of scripts/windows that try what was built under Wine in Simplified Chinese, as
customers, IT departments and makers use it; the Windows programs driven by xdotool on a Xvfb
display of the step's own.

    acceptance.py STEP --build DIR --logs DIR --cache DIR [--ship DIR [--offline]]

STEP is one of pack, run, collect, postgres, install, sign, desk, handout (scripts/windows calls
one a step; the run step expects WINEPATH to name the build tree's DLL folders, the others clear
it).
The step's output is its log; the lines of the summary also go to logs/summary.txt and to file
descriptor 3, the terminal of scripts/windows. Every server, display and program a step starts
is stopped when it ends, also when a check fails. Exits 1 when a check fails, naming it.
"""

import argparse
import contextlib
import datetime
import difflib
import email
import email.message
import email.policy
import email.utils
import filecmp
import fnmatch
import glob
import imaplib
import os
import pwd
import random
import re
import secrets
import select
import shutil
import signal
import sqlite3
import ssl
import string
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(root, "bench"))
sys.path.insert(0, os.path.join(root, "tools/mail-sink"))
from bench import MAILBOX_USER, REQUEST_BODY, Dovecot, request_mail  # noqa: E402
from bench import free_port as bench_free_port  # noqa: E402
from read_mail import describe  # noqa: E402

COLLECT_MAILS = 200
PRODUCT = "Norvane-样品申请"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\sample-request"
MAKER_UNINSTALL_KEY = UNINSTALL_KEY + "-maker"
DESK_TITLE = "样品申请管理"
CHARTS_DLL = "Qt6Charts.dll"
# The check's steps that need the mail server; --offline lets their ✗ through.
SERVER_STEPS = ("服务器", "登录", "测试邮件")


class Failure(Exception):
    """A check that did not hold: its text ends the step."""


# --- What the keyboard does --------------------------------------------------------------------
# Each dialog's keys in one place, so that a changed mnemonic is changed here alone.

# The program's form: the keys that lead from one field to the next along the tab chain (the
# scroll box follows the focus) and what is typed there. The text names the request's values.
REQUEST_FORM_KEYS = (
    (("ctrl+End",), "{memo}"),                                 # mmo_Brief
    (("Tab", "Tab", "ctrl+a"), "{company}"),                   # cbb_Purpose, edt_Company
    (("Tab",), "1 Test Road"),                                 # edt_CompanyAddress
    (("Tab", "Tab", "Tab"), "0311-5550100"),                   # cbb_Region1, 2, edt_CompanyPhone
    (("Tab",), "office@example.com"),                          # edt_CompanyEMail
    # edt_CompanyWeb, cbb_Person, edt__Region3, edt_MainBusiness, cbb_Duty, edt_Phone
    (("Tab",) * 6, "13800000000"),
    (("Tab",), "tester@example.com"),                          # edt_EMail
    (("Tab",), "{proposer}"),                                  # edt_Proposer
)
# Where the form is clicked: into the project description, and on the send button, whose place
# is kept from the bottom of the window (831 pixels tall as designed).
REQUEST_FORM_BRIEF = (400, 130 + 8 + 161 + 40)  # mmo_Brief
REQUEST_FORM_SEND = (28 + 87, -(831 - 766) + 20)  # btn_SendEMail, y from the bottom

# The desk's 发布 page: the labels' Alt mnemonics of the account's fields, and its buttons.
DEPLOYMENT_FIELDS = {"host": "h", "port": "p", "user": "u", "code": "w", "sender": "f",
                     "recipient": "a", "ca_file": "c"}
DEPLOYMENT_ENCRYPTION_STARTTLS = ("alt+e", "Home")  # STARTTLS, the list's first
DEPLOYMENT_SAVE = "alt+s"
DEPLOYMENT_CHECK = "alt+k"
DEPLOYMENT_TEST_MAIL = "alt+t"
DEPLOYMENT_MODELS = "alt+m"  # the model list's tab: its mnemonic leads into its new-entry field
DEPLOYMENT_ADD_MODEL = "Return"
DEPLOYMENT_HAND_OUT = "alt+l"  # 生成安装程序…
# The desk's 申请 page.
REQUESTS_FETCH = "alt+f"  # 收取新申请
# Its table: reached by a click into the middle of the window (the table fills it), which picks
# the row there; in a table without a current row, the key picks the first.
REQUESTS_TABLE = (0.5, 0.5)
REQUESTS_FIRST_ROW = "Home"
REQUESTS_SET_CONTACTED = "ctrl+2"  # 设为已联系
REQUESTS_OPEN = "Return"
REQUESTS_OVERDUE = "alt+v"  # 超过24小时未联系
REQUESTS_SEARCH = "s"  # 搜索's mnemonic: the table narrows as it is typed
REQUESTS_REPLY = "ctrl+r"  # 回复…, on the table's current request
# The reply editor: its title starts so; its template list (收到确认 the first, 婉拒 the last),
# 发送 and the reply account's dialog.
REPLY_TITLE = "^回复 "
REPLY_TEMPLATE = "alt+m"
REPLY_TEMPLATE_ACKNOWLEDGE = ("End", "Home")  # another template first: the choice is made anew
REPLY_SEND = "alt+s"
REPLY_ACCOUNT = "alt+y"
# The reply account's dialog (回复邮箱): the labels' Alt mnemonics of its fields, its two lists
# of encryption (STARTTLS the second) and the key that saves it.
REPLY_ACCOUNT_TITLE = "^回复邮箱$"
REPLY_ACCOUNT_FIELDS = {"smtp_host": "s", "smtp_port": "p", "imap_host": "i", "imap_port": "o",
                        "sent_folder": "f", "user": "u", "password": "w", "sender": "a",
                        "ca_file": "c"}
REPLY_ACCOUNT_SMTP_STARTTLS = ("alt+t", "Home", "Down")
REPLY_ACCOUNT_IMAP_STARTTLS = ("alt+e", "Home", "Down")
REPLY_ACCOUNT_SAVE = "Return"
# Where the reply editor and its account's dialog are clicked for the keyboard: their margin.
REPLY_FOCUS = (6, 6)
REPLY_SENT_FOLDER = "Sent"
# Where the desk keeps it among the user's settings (Qt's in the registry on Windows).
REPLY_ACCOUNT_KEY = r"HKCU\Software\sample-request\sample-request-desk\replyAccount"
# A request's view: its title starts so; the note's field, the key that writes the note down,
# previous and next along the table, closing.
REQUEST_TITLE = "^申请 "
REQUEST_NOTE = "alt+m"
REQUEST_ADD_NOTE = "ctrl+Return"
REQUEST_PREVIOUS = "alt+p"
REQUEST_NEXT = "alt+n"
REQUEST_CLOSE = "Escape"
# The desk's 统计 page: its tab, the list of charts and the figures' table (the labels'
# mnemonics), the state funnel's place in the list and 已联系's row in its table.
STATISTICS_PAGE = "alt+b"
STATISTICS_CHARTS = "alt+l"
STATISTICS_FIGURES = "alt+n"
STATISTICS_STATES_CHART = 6
STATISTICS_CONTACTED_ROW = 1
STATISTICS_SHOW = "Return"  # on a row of the figures: its requests on the requests page
# The 生成安装程序 dialog: where it is clicked for the keyboard, its output folder's mnemonic and
# the key that starts it.
HANDOUT_DIALOG_TITLE = "^生成安装程序$"
HANDOUT_DIALOG_FOCUS = (20, 20)
HANDOUT_DIALOG_OUTPUT = "o"
HANDOUT_DIALOG_START = "Return"
# Where the desk's window is clicked to get the keyboard: the empty part of the page tabs' bar.
DESK_FOCUS = (900, 12)
# The setup wizard: the pages shown before it installs, each with the seconds it gets to paint;
# Return leads from one to the next.
SETUP_WIZARD_PAGES = (("welcome", 4), ("folder", 3), ("components", 3))


# --- The step's surroundings -------------------------------------------------------------------

class Step:
    """Where a step works, what it started and how it reports."""

    def __init__(self, args):
        self.out = os.path.abspath(args.build)
        self.logs = os.path.abspath(args.logs)
        self.cache = os.path.abspath(args.cache)
        self.prefix = os.path.join(self.cache, "prefix")
        self.wineprefix = os.environ["WINEPREFIX"]
        self.ship = args.ship and os.path.abspath(args.ship)
        self.offline = args.offline
        self.name = args.step
        self.stack = contextlib.ExitStack()
        try:
            self.terminal = os.fdopen(3, "w", encoding="utf-8", errors="surrogateescape",
                                      closefd=False)
            self.terminal.flush()
        except OSError:
            self.terminal = sys.stdout
        self.mail_sink_port = None

    @property
    def chinese(self):
        """The environment of a Windows program: it runs as on the customers' machines, in a
        Windows in Simplified Chinese, which Wine takes from the locale compiled into the
        cache."""
        return dict(os.environ, LOCPATH=os.path.join(self.cache, "locale"), LC_ALL="zh_CN.UTF-8")

    # Lines in the step's log that the summary repeats.
    def say(self, text):
        with open(os.path.join(self.logs, "summary.txt"), "a", encoding="utf-8",
                  errors="surrogateescape") as summary:
            summary.write(text + "\n")
        self.terminal.write(text + "\n")
        self.terminal.flush()

    def log(self, name):
        return os.path.join(self.logs, name)

    def version(self):
        with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as lists:
            return re.search(r"^project\(sample-request VERSION ([0-9.]*)", lists.read(),
                             re.M).group(1)

    # --- Processes ---

    def background(self, command, output, cwd=None, append=False):
        """A program that runs while the step goes on, stopped at its end."""
        with open(output, "ab" if append else "wb") as log:
            process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, env=self.chinese)
        self.stack.callback(stop_process, process)
        return process

    def wine(self, *arguments, cwd=None, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
             check=False):
        return subprocess.run(["wine", *arguments], cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=stderr, env=self.chinese, check=check)

    def start_ready(self, output, command):
        """A helper that prints "ready <value>" once it serves and stops when its input closes;
        returns the value."""
        log = open(output, "wb")
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=log,
                                   stderr=subprocess.STDOUT)
        log.close()

        def stop():
            process.stdin.close()
            stop_process(process, grace=10)
        self.stack.callback(stop)
        for _ in range(300):
            with open(output, "rb") as lines:
                for line in lines.read().decode("utf-8", "replace").splitlines():
                    if line.startswith("ready "):
                        return line[len("ready "):]
            if process.poll() is not None:
                break
            time.sleep(0.1)
        with open(output, encoding="utf-8", errors="replace") as lines:
            print(lines.read())
        raise Failure("%s did not start" % os.path.basename(command[1]))

    def start_sink(self, outbox, *options):
        """The local mail sink for the step, on a free port, with the sink's further options."""
        self.mail_sink_port = self.start_other_sink("mail-sink.out", outbox, *options)

    def start_other_sink(self, output, outbox, *options):
        """A mail sink beside the step's own, its output in logs/<output>; returns its port."""
        os.makedirs(outbox, exist_ok=True)
        ready = self.start_ready(self.log(output), [
            "/usr/bin/python3", os.path.join(root, "tools/mail-sink/mail_sink.py"),
            "--host", "127.0.0.1", "--port", "0", "--outbox", outbox, *options])
        return int(ready.split()[0])

    def start_mailbox(self, folder):
        """A Dovecot on the Linux side holding the request mails, with a CA and a server
        certificate made for the step (folder/ca.pem names the CA), STARTTLS and implicit TLS on
        free loopback ports; the password of its one user, the step's own, in
        SAMPLE_MAILBOX_PASSWORD for the server and the Windows programs alike."""
        password = "%s-step-%d%d" % (self.name, random.randrange(32768), random.randrange(32768))
        os.environ["SAMPLE_MAILBOX_PASSWORD"] = password
        mails = [request_mail(n, REQUEST_BODY.format(n=n)) for n in range(COLLECT_MAILS)]
        server = Dovecot(os.path.abspath(folder), {"requests": mails}, password=password,
                         starttls=True, certificate=ca_signed_certificate)
        self.stack.callback(server.stop)
        return server

    def start_display(self):
        # Tall enough for the whole window (831 pixels and Wine's frame).
        reading, writing = os.pipe()
        with open(self.log("xvfb.out"), "wb") as log:
            process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writing), "-screen", "0", "1600x1200x24",
                 "-nolisten", "tcp"], stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, pass_fds=(writing,))
        os.close(writing)
        self.stack.callback(stop_process, process)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([reading], [], [], 0.1)[0]:
                chunk = os.read(reading, 16)
                if not chunk:
                    break
                number += chunk
        os.close(reading)
        if not number.strip():
            raise Failure("Xvfb did not start")
        with open(self.log("xvfb.display"), "wb") as display:
            display.write(number)
        os.environ["DISPLAY"] = ":" + number.decode().strip()

    def fresh_wine(self):
        """A Wine server of its own for what follows: Wine's desktop keeps the display it was
        started with."""
        quietly(["wineserver", "-k"])
        quietly(["wineserver", "-w"])

    # --- The maker's kit and the packages ---

    def unpacked_kit(self, folder, *files):
        """folder emptied, the maker's kit zip unpacked into folder/kit as a maker does; returns
        the kit's folder, or fails when the kit lacks a file named."""
        name = "sample-request-%s-maker-win64" % self.version()
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        run(["unzip", "-q", os.path.join(self.out, name + ".zip"), "-d",
             os.path.join(folder, "kit")])
        kit = os.path.join(folder, "kit", name)
        for file in files:
            if not os.path.isfile(os.path.join(kit, file)):
                raise Failure("The kit holds no %s" % file)
        return kit

    def write_sink_mail_ini(self, file, encipher):
        """A mail.ini for the step's sink, its account enciphered by the Windows tool under Wine
        (scripts/mail-sink.sh writes it, for scripts/run too)."""
        run(["bash", "-c", 'sample_root=$0; source "$0/scripts/mail-sink.sh"; '
             'write_sink_mail_ini "$@"', root, file, str(self.mail_sink_port),
             "env", "LOCPATH=" + self.chinese["LOCPATH"], "LC_ALL=zh_CN.UTF-8", "wine", encipher])

    def check_maker_folder(self, folder, kit):
        """sample-request-check.exe from the unpacked kit on the maker's folder, under Wine.
        Every line is shown; a ✗ stops the packing, unless it is one of the server's steps and
        --offline was given."""
        output = self.log("check-%s.txt" % os.path.basename(folder))
        checked = self.wine(os.path.join(kit, "sample-request-check.exe"), windows_path(folder),
                            stderr=subprocess.DEVNULL)
        lines = text_of(checked.stdout).splitlines()
        write_lines(output, lines)
        self.say("sample-request-check on %s (exit status %d):" % (folder, checked.returncode))
        for line in lines:
            self.say("    " + line)
        if checked.returncode == 0:
            return
        blocking = False
        for line in lines:
            if not line.startswith("✗ "):
                continue
            if self.offline and line[2:].split("：")[0] in SERVER_STEPS:
                self.say("    (--offline: the server's ✗ does not stop the packing)")
            else:
                blocking = True
        if blocking or checked.returncode != 1:
            self.say("The maker's folder %s did not pass the check: nothing was packed." % folder)
            raise Failure("The maker's folder %s did not pass the check" % folder)

    def make_packages(self, destination, ship=None, output=None):
        """The kit (zip and setup program), then (after the check of the maker's folder) the zip
        and the setup program, into destination."""
        kit_name = "sample-request-%s-maker-win64" % self.version()
        os.makedirs(destination, exist_ok=True)
        for old in glob.glob(os.path.join(destination, "sample-request-*.zip")) + glob.glob(
                os.path.join(destination, "sample-request-*-setup.exe")):
            os.remove(old)
        output = output or sys.stdout
        output.flush()

        def cpack(*arguments, **environment):
            if subprocess.run(["cpack", *arguments, "-B", destination], cwd=self.out,
                              stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                              env=dict(os.environ, **environment)).returncode != 0:
                raise Failure("cpack %s failed" % " ".join(arguments))
        cpack("-D", "CPACK_SAMPLE_MAKER_KIT=ON")
        if ship:
            shutil.rmtree(os.path.join(destination, "kit"), ignore_errors=True)
            run(["unzip", "-q", os.path.join(destination, kit_name + ".zip"), "-d",
                 os.path.join(destination, "kit")])
            self.check_maker_folder(ship, os.path.join(destination, "kit", kit_name))
        cpack(SAMPLE_SHIP_DIR=ship or "")
        shutil.rmtree(os.path.join(destination, "_CPack_Packages"), ignore_errors=True)

    def make_maker_folder(self, folder, kit):
        """A maker's folder as the maker would hand it to --ship: the shipped config.xml with a
        line of the maker's own, a mail.ini for the local sink enciphered by the kit's tool, and
        a certificate file that caFile names."""
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(root, "resources/config.xml"), "rb") as shipped:
            config = shipped.read().replace(
                b"?>", "?>\n<!-- 制作者自己的设置（--ship 的测试） -->".encode(), 1)
        with open(os.path.join(folder, "config.xml"), "wb") as made:
            made.write(config)
        self.write_sink_mail_ini(os.path.join(folder, "mail.ini"),
                                 os.path.join(kit, "sample-request-encipher.exe"))
        key = folder + ".key.pem"
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-days", "2", "-subj", "/CN=maker's mail server", "-keyout", key, "-out",
                os.path.join(folder, "ca.pem"))
        os.remove(key)
        edit(os.path.join(folder, "mail.ini"), lambda text: re.sub(
            r"^caFile=$", "caFile=ca.pem", text, flags=re.M))

    # --- Setup programs and uninstall entries ---

    def install_silently(self, setup, folder_windows):
        """As an IT department does, from a command prompt: setup /S /D=folder (NSIS wants /D=
        last and unquoted, spaces and all)."""
        copy = os.path.join(self.wineprefix, "drive_c/setup-under-test")
        shutil.rmtree(copy, ignore_errors=True)
        os.makedirs(copy)
        shutil.copy(setup, copy)
        with open(self.log("setup-silent.out"), "wb") as log:
            self.wine("cmd", "/c", "C:\\setup-under-test\\%s /S /D=%s" % (
                os.path.basename(setup), folder_windows), stdout=log, check=True)
        run(["wineserver", "-w"])
        shutil.rmtree(copy)

    def uninstall_entry(self, key):
        """The uninstall entry as `reg query` shows it (Wine's console speaks GBK here)."""
        shown = self.wine("reg", "query", key, stderr=subprocess.DEVNULL)
        return [line for line in shown.stdout.decode("gbk", "replace").replace("\r", "")
                .splitlines() if line]

    def has_entry(self, key):
        return self.wine("reg", "query", key, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).returncode == 0

    def delete_entry(self, key):
        self.wine("reg", "delete", key, "/f", stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)

    def entry_value(self, key, name):
        return entry_value(self.uninstall_entry(key), name)

    def uninstall_quietly(self, key, output):
        """The entry's QuietUninstallString, run as an IT department runs it."""
        quiet = self.entry_value(key, "QuietUninstallString")
        if not re.fullmatch(r'".*" /S', quiet, re.S):
            raise Failure("QuietUninstallString is “%s”" % quiet)
        with open(self.log(output), "wb") as log:
            self.wine(quiet[1:].split('"')[0], "/S", stdout=log, check=True)
        run(["wineserver", "-w"])

    def shortcuts(self, name=PRODUCT):
        """Where a setup program puts its Start-menu and desktop shortcuts."""
        links = []
        for user in sorted(glob.glob(os.path.join(self.wineprefix, "drive_c/users/*/"))):
            user = user.rstrip("/")
            if os.path.basename(user) == "Public":
                continue
            links += [os.path.join(user, "AppData/Roaming/Microsoft/Windows/Start Menu/Programs",
                                   name + ".lnk"), os.path.join(user, "Desktop", name + ".lnk")]
        return links

    def in_prefix(self, path):
        return os.path.relpath(path, self.wineprefix)


def stop_process(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run(command, **options):
    return subprocess.run(command, stdin=subprocess.DEVNULL, check=True, **options)


def quietly(command):
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], stdin=subprocess.DEVNULL, check=True,
                   capture_output=True)


def text_of(raw):
    """A Windows program's output as text, its line ends made Linux's."""
    return raw.decode("utf-8", "surrogateescape").replace("\r", "")


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as out:
        out.writelines(line + "\n" for line in lines)


def read_text(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as source:
        return source.read()


def edit(path, change):
    text = read_text(path)
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as out:
        out.write(change(text))


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def unix_path(wineprefix, path):
    """A path on the prefix's drive C: as Linux sees it."""
    drive, rest = path[:2], path[2:]
    if drive.upper() != "C:":
        raise Failure("%s is not on drive C:" % path)
    return os.path.join(wineprefix, "drive_c", rest.lstrip("\\").replace("\\", "/"))


def entry_value(entry, name):
    return "\n".join(re.sub(r"^ *%s *REG_[A-Z_]* *" % re.escape(name), "", line)
                     for line in entry if re.match(r"^ *%s *REG_[A-Z_]* *" % re.escape(name),
                                                   line))


def files_of(folder):
    """The files in a folder, relative, in byte order."""
    found = []
    for top, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            if os.path.isfile(path) and not os.path.islink(path):
                found.append(os.path.relpath(path, folder))
    return sorted(found, key=lambda name: name.encode("utf-8", "surrogateescape"))


def same_lists(expected, actual, failure):
    """Fails, with the lines that differ, when the lists are not the same."""
    if expected != actual:
        for line in difflib.unified_diff(expected, actual, "expected", "found", lineterm=""):
            print(line)
        raise Failure(failure)


def mails(outbox):
    return sorted((os.path.join(top, name) for top, _, names in os.walk(outbox)
                   for name in names if name.endswith(".eml")), key=os.path.getmtime)


def newest(pattern):
    found = sorted(glob.glob(pattern), key=os.path.getmtime)
    return found[-1] if found else None


def content(path):
    try:
        with open(path, "rb") as source:
            return source.read()
    except OSError:
        return None


def minutes(seconds):
    seconds = int(seconds)
    return "%dm%02ds" % (seconds // 60, seconds % 60)


def wait_until(limit, condition):
    """True once the condition holds, asked twice a second for up to limit seconds."""
    for _ in range(limit * 2):
        if condition():
            return True
        time.sleep(0.5)
    return False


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


def self_signed_certificate(key, cert):
    """A server certificate for 127.0.0.1 and localhost that is its own root."""
    openssl("req", "-x509", "-nodes", "-newkey", "rsa:2048", "-days", "2", "-subj",
            "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
            key, "-out", cert)


def signing_certificate(folder):
    """A self-signed code-signing certificate for the test, as certificate.pem, and its key as
    key.pem; a password of the test's own, in the environment as a maker's script gives it."""
    openssl("req", "-x509", "-newkey", "rsa:3072", "-nodes", "-days", "2", "-subj",
            "/CN=Norvane test code signing", "-addext", "keyUsage=critical,digitalSignature",
            "-addext", "extendedKeyUsage=codeSigning", "-keyout",
            os.path.join(folder, "key.pem"), "-out", os.path.join(folder, "certificate.pem"))
    letters = string.ascii_letters + string.digits
    os.environ["SAMPLE_SIGN_PASSWORD"] = "".join(secrets.choice(letters) for _ in range(24))


def pkcs12(folder, file):
    """The certificate and key of signing_certificate as a PKCS#12 file under the password;
    the key file removed."""
    openssl("pkcs12", "-export", "-in", os.path.join(folder, "certificate.pem"), "-inkey",
            os.path.join(folder, "key.pem"), "-out", file, "-passout", "env:SAMPLE_SIGN_PASSWORD")
    os.remove(os.path.join(folder, "key.pem"))


def password_in(folders, skipped):
    """Whether the certificate's password appears in a file under the folders (but those whose
    name matches skipped)."""
    password = os.environ["SAMPLE_SIGN_PASSWORD"].encode()
    for folder in folders:
        for top, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(top, name)
                if fnmatch.fnmatch(name, skipped) or os.path.islink(path):
                    continue
                if password in (content(path) or b""):
                    return True
    return False


# --- X and xdotool -----------------------------------------------------------------------------

def xdotool(*arguments):
    run(["xdotool", *arguments])


def program_windows(pattern="Norvane", tries=5):
    """The program's (or its setup program's) visible windows, oldest first, or those whose
    title matches the pattern given. xdotool gives up when a window it is looking at goes away
    meanwhile, as Wine's short-lived helper windows do, so a failed look is taken again."""
    for _ in range(tries):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        if found.returncode == 0:
            return sorted(int(line) for line in found.stdout.split())
        time.sleep(0.2)
    return []


def wait_for_window(pattern="Norvane", tries=5, count=600):
    """The first such window, once it shows (up to five minutes)."""
    for _ in range(count):
        windows = program_windows(pattern, tries)
        if windows:
            return windows[0]
        time.sleep(0.5)
    return None


def geometry(window):
    shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    if shown.returncode != 0:
        return None
    return {name: int(value) for name, value in
            (line.split("=", 1) for line in shown.stdout.splitlines() if "=" in line)}


def click_form(window, x, y):
    """Clicks at a point of the form. The X window Wine shows is the form's client area: Wine
    draws no frame without a window manager."""
    place = geometry(window)
    if place is None:
        raise Failure("Window %d is gone" % window)
    xdotool("mousemove", str(place["X"] + x), str(place["Y"] + y), "click", "1")


def window_image(window, file):
    """One window as a PNG."""
    with open(file, "wb") as png:
        xwd = subprocess.Popen(["xwd", "-id", str(window), "-silent"], stdout=subprocess.PIPE)
        pnm = subprocess.Popen(["xwdtopnm"], stdin=xwd.stdout, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        xwd.stdout.close()
        subprocess.run(["pnmtopng"], stdin=pnm.stdout, stdout=png)
        pnm.stdout.close()
        xwd.wait()
        pnm.wait()


def pnm_of(command, file):
    """The X image the command prints, as a PNM file; whether both went well."""
    with open(file, "wb") as out:
        xwd = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        made = subprocess.run(["xwdtopnm"], stdin=xwd.stdout, stdout=out,
                              stderr=subprocess.DEVNULL)
        xwd.stdout.close()
        return xwd.wait() == 0 and made.returncode == 0


def screenshot(step, file, pattern="Norvane"):
    """The screen with the windows on it. Under Xvfb the root window's image shows a window Wine
    opens later (a message box) as a black square, so each of them is read on its own and
    pasted where it lies, oldest first: the program's windows, or those whose title matches the
    pattern given."""
    image, part = step.log("screen.pnm"), step.log("window.pnm")
    pnm_of(["xwd", "-root", "-silent"], image)
    for window in program_windows(pattern):
        place = geometry(window)
        if place is None or place["X"] < 0 or place["Y"] < 0:
            continue
        if not pnm_of(["xwd", "-id", str(window), "-silent"], part):
            continue
        with open(image + ".new", "wb") as pasted:
            done = subprocess.run(["pnmpaste", "-replace", part, str(place["X"]),
                                   str(place["Y"]), image], stdout=pasted,
                                  stderr=subprocess.DEVNULL)
        if done.returncode == 0:
            os.replace(image + ".new", image)
    with open(file, "wb") as png:
        subprocess.run(["pnmtopng", image], stdout=png, stderr=subprocess.DEVNULL)
    for left in (image, part, image + ".new"):
        with contextlib.suppress(FileNotFoundError):
            os.remove(left)


# --- One request from the program --------------------------------------------------------------

def check_request_mail(step, path, company, proposer, memo):
    """A request mail that the program sent, read with Python's email package: its subject,
    body and charset against what was typed."""
    with open(path, "rb") as raw:
        mail = describe(raw.read())
    problems = []
    if mail["subject"] != "样品申请-%s-%s" % (company, proposer):
        problems.append("subject %r" % mail["subject"])
    if mail["charset"] != "gb2312":
        problems.append("charset %r" % mail["charset"])
    body = mail["body"]
    for line in ("样品申请\r\n", "企业名称\t%s\r\n" % company, "申请人\t%s\r\n" % proposer):
        if line not in body:
            problems.append("no line %r in the body" % line)
    if memo not in body:
        problems.append("no memo text in the body")
    step.say("Subject: %s" % mail["subject"])
    step.say("Charset: %s, %d lines of body" % (mail["charset"], body.count("\r\n")))
    for line in body.split("\r\n")[:4]:
        step.say("  | " + line)
    if problems:
        step.say("Mail not as typed: " + "; ".join(problems))
        raise Failure("Mail not as typed: " + "; ".join(problems))
    step.say("Body and subject intact, charset as declared.")


def send_request(step, folder, name, outbox):
    """folder/sample-request.exe (whose mail.ini points at the step's sink, saving into outbox)
    started on the display, opening with no message; a request typed and sent; the mail that
    arrives and the time of the send that config.xml holds afterwards checked. Screenshots:
    screenshot-<name>.png (the window), -filled.png and -sent.png (the message after the send)
    in the build folder. Ends the program."""
    shot = os.path.join(step.out, "screenshot-" + name)
    before = len(mails(outbox))
    step.background(["wine", os.path.join(folder, "sample-request.exe")],
                    step.log("program-%s.out" % name))
    window = wait_for_window()
    if window is None:
        raise Failure("The window did not appear (%s)" % name)
    time.sleep(5)  # let it paint
    screenshot(step, shot + ".png")
    if len(program_windows()) != 1:
        raise Failure("A message box at start (see %s.png)" % shot)
    step.say("Screenshot of the window (%s): %s.png" % (name, shot))

    values = {"company": "Wine Test Co", "proposer": "Tester",
              "memo": "Typed under Wine into the Windows build"}
    # As a user would: a click into the project description, then the keyboard along the tab
    # chain, then a click on the button.
    click_form(window, *REQUEST_FORM_BRIEF)
    for keys, text in REQUEST_FORM_KEYS:
        xdotool("key", *keys, "type", "--delay", "20", text.format(**values))
    time.sleep(1)
    screenshot(step, shot + "-filled.png")
    place = geometry(window)
    click_form(window, REQUEST_FORM_SEND[0], place["HEIGHT"] + REQUEST_FORM_SEND[1])

    mail = None
    for _ in range(300):
        arrived = mails(outbox)
        if len(arrived) > before:
            mail = arrived[-1]
            break
        time.sleep(0.5)
    if mail is None:
        screenshot(step, shot + "-sent.png")
        raise Failure("No mail arrived at the sink (%s)" % name)
    step.say("Received from %s under Wine: %s" % (name, mail))
    # The program says "邮件发送成功!" in a box of its own and records the send once it is closed.
    if not wait_until(60, lambda: len(program_windows()) > 1):
        raise Failure("No message after the send (%s)" % name)
    time.sleep(3)  # let it paint
    screenshot(step, shot + "-sent.png")
    step.say("Screenshot of the message after the send (%s): %s-sent.png" % (name, shot))
    xdotool("key", "Return")
    # The time of the send is written back to config.xml, replacing the file (atomically).
    config = os.path.join(folder, "config.xml")
    sent = []
    for _ in range(60):
        sent = re.findall(rb'sendDateTime="[^"]*"', content(config) or b"")
        if sent:
            break
        time.sleep(0.5)
    if not sent:
        raise Failure("config.xml did not get the time of the send (%s)" % name)
    step.say("config.xml beside the program (%s) now holds %s" % (
        name, "\n".join(text_of(found) for found in sent)))
    check_request_mail(step, mail, values["company"], values["proposer"], values["memo"])
    # The program stays open after a send; the next folder's program starts on its own.
    step.fresh_wine()


# --- pack ----------------------------------------------------------------------------------------

def pack(step):
    """With CPack the maker's kit (a zip and a setup program), the portable zip and the setup
    program from the build tree's install rules; with --ship the maker's config.xml, mail.ini
    and caFile go into the zip and the setup program, once the check tool from the kit passed
    the folder."""
    step.fresh_wine()
    if not os.environ.get("SAMPLE_SIGN_PKCS12"):
        step.say("No code-signing certificate (SAMPLE_SIGN_PKCS12 is not set): nothing is signed.")
    step.make_packages(step.out, step.ship)
    version = step.version()
    for file in ("sample-request-%s-setup.exe" % version, "sample-request-%s-win64.zip" % version,
                 "sample-request-%s-maker-win64.zip" % version,
                 "sample-request-%s-maker-setup.exe" % version):
        size = os.path.getsize(os.path.join(step.out, file))
        step.say("%-42s %10d bytes (%.1f MB)" % (file, size, size / 1048576))
    if step.ship:
        step.say("The zip and the setup program carry config.xml and mail.ini from %s."
                 % step.ship)
    # Qt Charts draws the desk's statistics: the kit carries it, the customers' packages not.
    carried = {}
    for kind in ("maker-win64", "win64"):
        with zipfile.ZipFile(os.path.join(step.out, "sample-request-%s-%s.zip" % (version, kind))) \
                as packed:
            carried[kind] = [name for name in packed.namelist()
                             if os.path.basename(name) == CHARTS_DLL]
    if not carried["maker-win64"] or carried["win64"]:
        raise Failure("%s is in the maker's kit %s and in the customers' zip %s: it belongs to "
                      "the kit alone" % (CHARTS_DLL, carried["maker-win64"] or "not",
                                         carried["win64"] or "not"))
    step.say("The maker's kit carries %s (the desk's charts); the customers' zip does not."
             % CHARTS_DLL)


# --- run -----------------------------------------------------------------------------------------

def run_program(step):
    """The program from the build tree, its DLLs found through WINEPATH, in a folder of its own as
    a maker ships it (program, delivery module, config.xml, mail.ini): window, screenshot, one
    request to the local sink."""
    bin_folder = os.path.join(step.out, "bin")
    outbox, folder = os.path.join(step.out, "outbox"), os.path.join(step.out, "run")
    for old in (outbox, folder):
        shutil.rmtree(old, ignore_errors=True)
    os.makedirs(outbox)
    os.makedirs(os.path.join(folder, "translations"))
    for file in ("sample-request.exe", "sample-request-mail.dll", "config.xml"):
        shutil.copy(os.path.join(bin_folder, file), folder)
    shutil.copy("/usr/share/qt6/translations/qtbase_zh_CN.qm", os.path.join(folder,
                                                                            "translations"))
    step.start_sink(outbox)
    # The display first: Wine's desktop starts with the first Windows program and keeps the
    # display it found.
    step.fresh_wine()
    step.start_display()
    step.write_sink_mail_ini(os.path.join(folder, "mail.ini"),
                             os.path.join(bin_folder, "sample-request-encipher.exe"))
    send_request(step, folder, "wine", outbox)


# --- collect -------------------------------------------------------------------------------------

def collect_run(step, kit, folder, label):
    """The kit's collect in folder (mailbox.ini there); its output in folder/<label>.txt.
    Returns its time."""
    begin = time.time()
    collected = step.wine(os.path.join(kit, "sample-request-collect.exe"), "--mailbox",
                          "mailbox.ini", "--archive", "archive.sqlite", "--xlsx", "out.xlsx",
                          cwd=folder)
    seconds = time.time() - begin
    lines = text_of(collected.stdout).splitlines()
    write_lines(os.path.join(folder, label + ".txt"), lines)
    for line in lines:
        print("    " + line)
    if collected.returncode != 0:
        raise Failure("The kit's collect (%s in %s) ended with exit status %d."
                      % (label, folder, collected.returncode))
    return seconds, "\n".join(lines)


def write_mailbox_ini(file, port, tls):
    with open(file, "w") as ini:
        ini.write("[Mailbox]\nhost=127.0.0.1\nport=%d\ntls=%s\nuserName=samples@example.com\n"
                  "folder=requests\ncaFile=ca.pem\ntimeoutSeconds=30\n" % (port, tls))


def collect_from_mailbox(step):
    """The maker's kit, unpacked as a maker does, reads the request mailbox of a Dovecot on the
    Linux side, once over STARTTLS and once over implicit TLS, each trusting the step's CA
    through caFile, and writes the table; a second run finds nothing new. Then the kit's desk
    opens its window on that archive. Nothing of the build tree is on Wine's path: the kit must
    carry every DLL."""
    step.fresh_wine()
    trial = os.path.join(step.out, "collect")
    kit = step.unpacked_kit(trial, "sample-request-collect.exe")
    server = step.start_mailbox(os.path.join(trial, "server"))
    for tls, port in (("starttls", server.starttls_port), ("implicit", server.port)):
        folder = os.path.join(trial, tls)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(trial, "server/ca.pem"), os.path.join(folder, "ca.pem"))
        write_mailbox_ini(os.path.join(folder, "mailbox.ini"), port, tls)
        first_seconds, first = collect_run(step, kit, folder, "first")
        if "本次新增 %d 份" % COLLECT_MAILS not in first:
            raise Failure("The first run (%s) did not say %d new requests." % (tls, COLLECT_MAILS))
        # One row a request and the header, each company in the workbook's strings: written a
        # row at a time, the sheet holds its strings inline, with no shared table.
        with zipfile.ZipFile(os.path.join(folder, "out.xlsx")) as workbook:
            sheet = workbook.read("xl/worksheets/sheet1.xml")
            rows = sheet.count(b"<row ")
            strings = sheet
            if "xl/sharedStrings.xml" in workbook.namelist():
                strings += workbook.read("xl/sharedStrings.xml")
        if rows != COLLECT_MAILS + 1:
            raise Failure("out.xlsx (%s) has %d rows, not %d." % (tls, rows, COLLECT_MAILS + 1))
        if ("星河电子 %d<" % (COLLECT_MAILS - 1)).encode() not in strings:
            raise Failure("out.xlsx (%s) lacks the last request's company." % tls)
        again_seconds, again = collect_run(step, kit, folder, "again")
        if "本次新增 0 份" not in again:
            raise Failure("The second run (%s) did not say 0 new requests." % tls)
        step.say("Kit collect over %-8s %d mails: %d new in %.1f s, %d rows in out.xlsx; again: "
                 "0 new in %.1f s" % (tls + ":", COLLECT_MAILS, COLLECT_MAILS, first_seconds, rows,
                                      again_seconds))
    # Read only: Dovecot keeps \Seen in the Maildir file names (":2,S").
    seen = sum(1 for top, _, names in os.walk(os.path.join(trial, "server/mail/Maildir"))
               for name in names if fnmatch.fnmatch(name, "*:2,*S*"))
    if seen:
        raise Failure("%d mails were marked read by the kit's collect." % seen)
    step.say("Kit collect: no mail of the mailbox marked read")

    # The kit's desk on that archive, until its window shows (a screenshot in logs/).
    begin = time.monotonic()
    step.start_display()
    step.background(["wine", os.path.join(kit, "sample-request-desk.exe")], step.log("desk.out"),
                    cwd=trial)
    window = wait_for_window(DESK_TITLE, tries=1, count=240)
    if window is None:
        print(read_text(step.log("desk.out")))
        raise Failure("The kit's desk showed no window.")
    time.sleep(2)
    window_image(window, step.log("desk.png"))
    step.say("Kit desk: its window showed after %s (logs/desk.png)"
             % minutes(time.monotonic() - begin))


# --- postgres ------------------------------------------------------------------------------------

POSTGRES_BIN = "/usr/lib/postgresql/15/bin"
POSTGRES_ROLE = "sample_maker"


class Postgres:
    """A PostgreSQL 15 of the step's own on the Linux side, its cluster in folder/data: one role,
    POSTGRES_ROLE, with the password given; a free loopback port and no Unix socket; TLS with a
    certificate of a CA made for the step (folder/ca.pem), and nothing taken but TLS with a
    SCRAM password. Runs as nobody when the step runs as root (initdb refuses root). Stopped and
    its folder removed by stop(), which may be called before it started."""

    def __init__(self, folder):
        self.folder, self.data = folder, os.path.join(folder, "data")
        self.log = os.path.join(folder, "postgres.log")
        self.owner = {}
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.owner = {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}

    def as_owner(self, *command, output=None):
        with open(output or os.devnull, "ab") as log:
            subprocess.run([os.path.join(POSTGRES_BIN, command[0]), *command[1:]],
                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                           cwd=self.folder, check=True, **self.owner)

    def owned(self, path, mode):
        if self.owner:
            os.chown(path, self.owner["user"], self.owner["group"])
        os.chmod(path, mode)

    def start(self, password):
        os.makedirs(self.data)
        os.chmod(self.folder, 0o755)
        self.owned(self.data, 0o700)
        certificate, key = ca_signed_certificate(self.folder)
        self.owned(key, 0o600)  # the server refuses a key others may read
        open(self.log, "w").close()
        self.owned(self.log, 0o644)
        password_file = os.path.join(self.folder, "password")
        with open(password_file, "w") as out:
            out.write(password + "\n")
        self.owned(password_file, 0o600)
        try:
            self.as_owner("initdb", "-D", self.data, "-U", POSTGRES_ROLE, "--pwfile",
                          password_file, "--auth=scram-sha-256", "-E", "UTF8", "--locale=C",
                          output=self.log)
        finally:
            os.remove(password_file)
        self.port = bench_free_port()
        with open(os.path.join(self.data, "postgresql.conf"), "a") as conf:
            conf.write("listen_addresses = '127.0.0.1'\nport = %d\nunix_socket_directories = ''\n"
                       "ssl = on\nssl_cert_file = '%s'\nssl_key_file = '%s'\n"
                       "password_encryption = 'scram-sha-256'\nmax_connections = 10\n"
                       "shared_buffers = 16MB\nlog_connections = on\n"
                       % (self.port, certificate, key))
        with open(os.path.join(self.data, "pg_hba.conf"), "w") as hba:
            hba.write("hostssl all all 127.0.0.1/32 scram-sha-256\n")
        self.as_owner("pg_ctl", "-D", self.data, "-l", self.log, "-w", "-t", "60", "start",
                      output=self.log)

    def stop(self, keep_log):
        try:
            if os.path.isfile(os.path.join(self.data, "postmaster.pid")):
                try:
                    self.as_owner("pg_ctl", "-D", self.data, "-m", "fast", "-w", "-t", "30",
                                  "stop")
                except subprocess.CalledProcessError:
                    self.as_owner("pg_ctl", "-D", self.data, "-m", "immediate", "stop")
            if os.path.isfile(self.log):
                shutil.copy(self.log, keep_log)
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


def conninfo_value(text):
    """A value in a libpq connection string: quoted, its backslashes and quotes escaped (a
    Windows path's backslashes would be taken for escapes)."""
    return "'%s'" % text.replace("\\", "\\\\").replace("'", "\\'")


def libpq_beside(step, folder):
    """libpq.dll copied into folder: the kit's once the kit carries one (the desk links it), else
    the cache's. Returns which."""
    kit = os.path.join(step.out, "sample-request-%s-maker-win64.zip" % step.version())
    if os.path.isfile(kit):
        with zipfile.ZipFile(kit) as archive:
            for name in archive.namelist():
                if os.path.basename(name).lower() == "libpq.dll":
                    with open(os.path.join(folder, "libpq.dll"), "wb") as out:
                        out.write(archive.read(name))
                    return "the kit's libpq.dll"
    shutil.copy(os.path.join(step.prefix, "bin/libpq.dll"), folder)
    return "the cache's libpq.dll, as the kit carries none yet"


def connect_to_postgres(step):
    """A Windows program linked with the cache's libpq (libpq-connect.c, compiled with mingw)
    under Wine, without WINEPATH, connects to a PostgreSQL 15 on the Linux side with
    sslmode=verify-full against the step's CA and SCRAM with channel binding, the password from
    PGPASSWORD, and reads its session's TLS from pg_stat_ssl. Refused must be: no TLS, a CA not
    the server's, a wrong password. The server is stopped and removed at the end."""
    trial = os.path.join(step.out, "postgres")
    shutil.rmtree(trial, ignore_errors=True)
    os.makedirs(trial)
    program = os.path.join(trial, "libpq-connect.exe")
    run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-Wall", "-Wextra", "-Werror",
         "-I" + os.path.join(step.prefix, "include"), os.path.join(here, "libpq-connect.c"),
         "-L" + os.path.join(step.prefix, "lib"), "-lpq", "-o", program])
    dll = libpq_beside(step, trial)
    # A CA of another, for the connection that must not trust the server.
    stranger = os.path.join(trial, "stranger")
    os.makedirs(stranger)
    ca_signed_certificate(stranger)

    server = Postgres(os.path.join(trial, "server"))
    step.stack.callback(server.stop, step.log("postgres-server.log"))
    password = secrets.token_urlsafe(18)
    server.start(password)
    print("PostgreSQL 15 on 127.0.0.1:%d as %s" % (server.port, server.owner and "nobody"
                                                      or "the step's user"))
    step.fresh_wine()

    def connect(label, ca, given, *options):
        # Of a keyword given twice, libpq takes the last: options may replace sslmode.
        conninfo = " ".join(["host=127.0.0.1", "port=%d" % server.port, "dbname=postgres",
                             "user=" + POSTGRES_ROLE, "connect_timeout=30", "sslmode=verify-full",
                             "sslrootcert=" + conninfo_value(windows_path(ca)), *options])
        os.environ["PGPASSWORD"] = given
        begin = time.monotonic()
        done = step.wine(program, conninfo, cwd=trial)
        seconds = time.monotonic() - begin
        os.environ.pop("PGPASSWORD")
        output = text_of(done.stdout)
        print("%s: %s\n%s" % (label, conninfo, output))
        return done.returncode, output, seconds

    ca = os.path.join(server.folder, "ca.pem")
    status, output, seconds = connect("verify-full", ca, password, "channel_binding=require")
    client = re.search(r"^client: libpq (\d+), TLS in use, OpenSSL (\S+) (\S+)$", output, re.M)
    session = re.search(r"^server: user %s, TLS in use, (\S+) (\S+); (PostgreSQL \S+)"
                        % POSTGRES_ROLE, output, re.M)
    if status != 0 or not client or not session:
        raise Failure("libpq under Wine did not connect over TLS (exit status %d): %s"
                      % (status, output.strip()))
    if client.groups()[1:] != session.groups()[:2]:
        raise Failure("The client's TLS (%s) is not the server's (%s)."
                      % (" ".join(client.groups()[1:]), " ".join(session.groups()[:2])))
    version = int(client.group(1))
    step.say("libpq %d.%d under Wine, %s: %s on the Linux side, sslmode=verify-full against "
             "the step's CA, SCRAM with channel binding, as %s; %s %s on both sides (%.1f s)"
             % (version // 10000, version % 100, dll, session.group(3), POSTGRES_ROLE,
                client.group(2), client.group(3), seconds))

    refusals = (
        ("without TLS", ca, password, ("sslmode=disable",), "no encryption"),
        ("a CA not the server's", os.path.join(stranger, "ca.pem"), password, (),
         "certificate verify failed"),
        ("a wrong password", ca, password + "x", (), "password authentication failed"),
    )
    for label, trusted, given, options, expected in refusals:
        status, output, _ = connect(label, trusted, given, *options)
        if status == 0 or expected not in output:
            raise Failure("libpq under Wine with %s: expected a refusal saying “%s”, got (exit "
                          "status %d) %s" % (label, expected, status, output.strip()))
    step.say("libpq under Wine refused as it must: %s"
             % "; ".join("%s (%s)" % (label, expected) for label, _, _, _, expected in refusals))


# --- install -------------------------------------------------------------------------------------

def install_folders(step, windows_folder):
    """A Windows folder on drive C: and where Linux sees it."""
    return windows_folder, unix_path(step.wineprefix, windows_folder)


def try_setup(step):
    """The packages as a customer and an IT department use them: the setup program silently into
    a folder whose path holds Chinese characters and a space, its uninstall entry and
    shortcuts, the setup program of a maker's folder (--ship) over it, a request from the
    installed program, the silent uninstall, the same request from the unpacked zip, the
    maker's kit's setup program (its Start-menu entry and uninstall entry, then removed), and
    the wizard itself on the screen."""
    version = step.version()
    setup = os.path.join(step.out, "sample-request-%s-setup.exe" % version)
    trial, outbox = os.path.join(step.out, "trial"), os.path.join(step.out, "outbox-install")
    for old in (trial, outbox):
        shutil.rmtree(old, ignore_errors=True)
    os.makedirs(trial)
    run(["unzip", "-q", os.path.join(step.out, "sample-request-%s-win64.zip" % version), "-d",
         os.path.join(trial, "zip")])
    run(["unzip", "-q", os.path.join(step.out, "sample-request-%s-maker-win64.zip" % version),
         "-d", os.path.join(trial, "kit")])
    unpacked = os.path.join(trial, "zip/sample-request-%s-win64" % version)
    kit = os.path.join(trial, "kit/sample-request-%s-maker-win64" % version)
    folder_windows, folder = install_folders(step, "C:\\测试 目录\\Norvane 样品申请")

    # The display first: Wine's desktop starts with the first Windows program and keeps the
    # display it found.
    step.fresh_wine()
    step.start_display()
    # What an earlier run may have left.
    step.delete_entry(UNINSTALL_KEY)
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    for link in step.shortcuts():
        with contextlib.suppress(FileNotFoundError):
            os.remove(link)
    step.start_sink(outbox)

    # 1. The setup program with the example settings, silently, into the Chinese folder.
    step.install_silently(setup, folder_windows)
    if not os.path.isfile(os.path.join(folder, "sample-request.exe")):
        print(read_text(step.log("setup-silent.out")))
        raise Failure("Nothing installed in %s" % folder)
    same_lists(files_of(unpacked), [f for f in files_of(folder) if f != "Uninstall.exe"],
               "The installed files differ from the zip's (above)")
    # The zip and the setup program are packed from installs of their own, and stripping stamps
    # each executable with its time: those are compared by size, the rest byte for byte.
    for file in files_of(unpacked):
        packed, installed = os.path.join(unpacked, file), os.path.join(folder, file)
        if file.endswith((".dll", ".exe")):
            same = os.path.getsize(packed) == os.path.getsize(installed)
        else:
            same = filecmp.cmp(packed, installed, shallow=False)
        if not same:
            raise Failure("%s differs from the zip's" % file)
    step.say("Installed silently (setup /S /D=%s): %d files, the zip's and Uninstall.exe"
             % (folder_windows, len(files_of(folder))))
    step.say("Uninstall entry (wine reg query %s):" % UNINSTALL_KEY)
    entry = step.uninstall_entry(UNINSTALL_KEY)
    for line in entry:
        step.say("    " + line)
    for name, expected in (
            ("DisplayName", PRODUCT), ("DisplayVersion", version), ("Publisher", "Norvane"),
            ("InstallLocation", folder_windows),
            ("DisplayIcon", folder_windows + "\\sample-request.exe,0"),
            ("UninstallString", '"%s\\Uninstall.exe"' % folder_windows),
            ("QuietUninstallString", '"%s\\Uninstall.exe" /S' % folder_windows),
            ("NoModify", "0x1"), ("NoRepair", "0x1")):
        if entry_value(entry, name) != expected:
            raise Failure("Uninstall entry: %s is not “%s”" % (name, expected))
    try:
        size = int(entry_value(entry, "EstimatedSize"), 0)
    except ValueError:
        size = 0
    if size <= 1000:
        raise Failure("EstimatedSize is not in KB")
    for link in step.shortcuts():
        if not os.path.isfile(link):
            raise Failure("No shortcut %s" % link)
        step.say("Shortcut: " + step.in_prefix(link))

    # 2. A maker's folder: a ✗ stops the packing and shows the check's lines, which point to the
    # kit's guide; a folder that passes goes into a setup program of its own, installed over the
    # first.
    maker, broken = os.path.join(trial, "maker"), os.path.join(trial, "maker-broken")
    shipped, refused = os.path.join(trial, "shipped"), os.path.join(trial, "refused")
    step.make_maker_folder(maker, kit)
    shutil.copytree(maker, broken)
    edit(os.path.join(broken, "mail.ini"), lambda text: re.sub(r"^host=.*\n", "", text,
                                                               flags=re.M))
    with open(step.log("ship-refused.out"), "w") as output:
        try:
            step.make_packages(refused, broken, output)
        except Failure:
            pass
        else:
            raise Failure("--ship packed a folder whose mail.ini lacks host")
    if not re.search(r"^✗ mail.ini：.*使用说明.txt", read_text(step.log("check-maker-broken.txt")),
                     re.M):
        raise Failure("The check's ✗ for mail.ini does not point to 使用说明.txt")
    step.say("--ship refused a maker's folder without host= (the check's ✗ names 使用说明.txt); "
             "nothing was packed: %d setup programs"
             % len(glob.glob(os.path.join(refused, "*setup.exe"))))
    step.make_packages(shipped, maker)
    step.install_silently(os.path.join(shipped, "sample-request-%s-setup.exe" % version),
                          folder_windows)
    for file in ("config.xml", "mail.ini", "ca.pem"):
        if not filecmp.cmp(os.path.join(maker, file), os.path.join(folder, file), shallow=False):
            raise Failure("The installed %s is not the maker's" % file)
    step.say("The --ship setup program, installed over the first: config.xml, mail.ini and "
             "ca.pem are the maker's")

    # 3. The installed program sends a request; its config.xml records the send.
    send_request(step, folder, "installed", outbox)

    # 4. The silent uninstall: nothing of ours stays, a file of the user's does.
    users_file = os.path.join(folder, "用户自己的文件.txt")
    with open(users_file, "w") as notes:
        notes.write("notes\n")
    step.uninstall_quietly(UNINSTALL_KEY, "uninstall-silent.out")
    left = [file for file in files_of(unpacked) + ["ca.pem", "Uninstall.exe"]
            if os.path.lexists(os.path.join(folder, file))]
    for file in left:
        print("Left behind: %s" % file)
    if left:
        raise Failure("The uninstaller left files of ours")
    if not os.path.isfile(users_file):
        raise Failure("The user's own file was removed")
    for link in step.shortcuts():
        if os.path.lexists(link):
            raise Failure("Shortcut left: %s" % link)
    if step.has_entry(UNINSTALL_KEY):
        print("\n".join(step.uninstall_entry(UNINSTALL_KEY)))
        raise Failure("The uninstall entry is still there (above)")
    step.say("Uninstalled silently (QuietUninstallString): no file of ours left in the folder "
             "(the user's own file stays), no shortcut, no uninstall entry")

    # 5. The same request from the unpacked zip, its mail.ini written as a maker would.
    step.write_sink_mail_ini(os.path.join(unpacked, "mail.ini"),
                             os.path.join(kit, "sample-request-encipher.exe"))
    send_request(step, unpacked, "zip", outbox)

    # 6. The maker's kit as a setup program of its own.
    try_maker_setup(step, os.path.join(step.out, "sample-request-%s-maker-setup.exe" % version),
                    kit)

    # 7. The wizard on the screen: welcome, folder, components; left before it installs.
    step.background(["wine", setup], step.log("setup-wizard.out"))
    if wait_for_window() is None:
        raise Failure("The setup wizard showed no window")
    for number, (page, paint) in enumerate(SETUP_WIZARD_PAGES):
        if number:
            xdotool("key", "Return")
        time.sleep(paint)
        screenshot(step, os.path.join(step.out, "screenshot-setup-%s.png" % page))
    step.fresh_wine()
    step.say("Screenshots of the setup wizard: %s, %s" % (
        os.path.join(step.out, "screenshot-setup-%s.png" % SETUP_WIZARD_PAGES[0][0]),
        ", ".join("-%s.png" % page for page, _ in SETUP_WIZARD_PAGES[1:])))


def try_maker_setup(step, setup, kit):
    """The kit's setup program, installed silently into a folder with Chinese characters and a
    space: its files the kit zip's, its Start-menu entry 样品申请管理 pointing to the desk and its
    own uninstall entry; uninstalled silently, nothing of it left."""
    version = step.version()
    folder_windows, folder = install_folders(step, "C:\\制作者 工具\\样品申请管理")
    step.delete_entry(MAKER_UNINSTALL_KEY)
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    step.install_silently(setup, folder_windows)
    same_lists(files_of(kit), [f for f in files_of(folder) if f != "Uninstall.exe"],
               "The kit's setup program installed other files than the kit's zip holds (above)")
    entry = step.uninstall_entry(MAKER_UNINSTALL_KEY)
    step.say("The maker's kit's setup program, installed silently into %s: %d files; uninstall "
             "entry:" % (folder_windows, len(files_of(folder))))
    for line in entry:
        step.say("    " + line)
    for name, expected in (("DisplayName", "Norvane-样品申请管理"), ("DisplayVersion", version),
                           ("InstallLocation", folder_windows),
                           ("QuietUninstallString", '"%s\\Uninstall.exe" /S' % folder_windows)):
        value = entry_value(entry, name)
        if value != expected:
            raise Failure("The kit's uninstall entry: %s is “%s”, not “%s”"
                          % (name, value, expected))
    link = step.shortcuts(DESK_TITLE)[0]
    if not os.path.isfile(link):
        raise Failure("No Start-menu entry %s" % link)
    # A .lnk holds its target as UTF-16 among other things.
    if "sample-request-desk.exe".encode("utf-16-le") not in content(link):
        raise Failure("The Start-menu entry %s does not start sample-request-desk.exe"
                      % DESK_TITLE)
    step.say("Start-menu entry: %s → sample-request-desk.exe" % step.in_prefix(link))
    with open(step.log("uninstall-maker.out"), "wb") as log:
        step.wine(os.path.join(folder, "Uninstall.exe"), "/S", stdout=log, check=True)
    run(["wineserver", "-w"])
    left = files_of(folder)
    if left:
        print("\n".join(left))
        raise Failure("Left behind by the kit's uninstaller (above)")
    if os.path.lexists(folder):
        raise Failure("The kit's folder %s is still there" % folder)
    for link in step.shortcuts(DESK_TITLE):
        if os.path.lexists(link):
            raise Failure("Shortcut left: %s" % link)
    if step.has_entry(MAKER_UNINSTALL_KEY):
        raise Failure("The kit's uninstall entry is still there")
    step.say("The kit uninstalled silently: no file, folder, shortcut or uninstall entry of it "
             "left")


# --- sign ----------------------------------------------------------------------------------------

def verify_signature(step, file, certificate, report, *options):
    """osslsigncode verify of file against the certificate, its lines in report; fails with
    them."""
    with open(report, "wb") as out:
        verified = subprocess.run(["osslsigncode", "verify", "-CAfile", certificate, *options,
                                   "-in", file], stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT)
    lines = read_text(report).splitlines()
    if verified.returncode != 0:
        print("\n".join(lines))
        raise Failure("osslsigncode verify failed for %s" % file)
    return lines


def try_signing(step):
    """Signing tried with a certificate made for the test: a self-signed code-signing
    certificate from openssl, its password in the environment as a maker's would be; the
    packages made with it into build-windows/signing/; osslsigncode verify against that
    certificate for the program, the setup program and the uninstaller (taken from a silent
    installation); and the password in no log."""
    folder = os.path.join(step.out, "signing")
    setup = os.path.join(folder, "sample-request-%s-setup.exe" % step.version())
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    signing_certificate(folder)
    os.environ["SAMPLE_SIGN_PKCS12"] = os.path.join(folder, "certificate.p12")
    pkcs12(folder, os.environ["SAMPLE_SIGN_PKCS12"])
    with open(step.log("sign-cpack.out"), "wb") as log:
        packed = subprocess.run(["cpack", "-B", folder], cwd=step.out, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
    cpack_lines = read_text(step.log("sign-cpack.out")).splitlines()
    if packed.returncode != 0:
        print("\n".join(cpack_lines))
        raise Failure("cpack with the test certificate failed")
    step.say("Signed with a test certificate: %d files signed while packing (zip and setup "
             "program); makensis signed the setup program and its uninstaller"
             % sum(1 for line in cpack_lines if line.startswith("Signed ")))

    step.fresh_wine()
    step.start_display()
    folder_windows, installed = install_folders(step, "C:\\signing test")
    shutil.rmtree(installed, ignore_errors=True)
    step.install_silently(setup, folder_windows)
    shown = re.compile(r"Subject:|Signature verification|Number of verified|^Succeeded|^Failed")
    for file in (os.path.join(installed, "sample-request.exe"),
                 os.path.join(installed, "sample-request-mail.dll"), setup,
                 os.path.join(installed, "Uninstall.exe")):
        lines = verify_signature(step, file, os.path.join(folder, "certificate.pem"),
                                 step.log("verify-%s.txt" % os.path.basename(file)))
        step.say("osslsigncode verify -CAfile certificate.pem -in %s:" % os.path.basename(file))
        for line in lines:
            if shown.search(line):
                step.say("    " + line.lstrip())
    step.wine(os.path.join(installed, "Uninstall.exe"), "/S", stdout=subprocess.DEVNULL,
              check=True)
    run(["wineserver", "-w"])
    if password_in((step.logs, folder), "certificate.p12"):
        raise Failure("The certificate's password appears in a log")
    step.say("The certificate's password appears in no log and no file of the packing.")


# --- handout -------------------------------------------------------------------------------------

def hand_out(step, kit, maker, output, *arguments):
    """The kit's hand-out under Wine, timed; its lines in the log; returns the setup program's
    path and the hand-out's lines."""
    begin = time.monotonic()
    made = step.wine(os.path.join(kit, "sample-request-handout.exe"), *arguments, "-o",
                     windows_path(output), windows_path(maker), stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - begin
    lines = text_of(made.stdout)
    with open(step.log("handout-last.txt"), "w", encoding="utf-8",
              errors="surrogateescape") as last:
        last.write(lines)
    with open(step.log("handout-runs.txt"), "a", encoding="utf-8",
              errors="surrogateescape") as runs:
        runs.write(lines)
    setup = newest(os.path.join(output, "sample-request-*-setup.exe"))
    if setup is None:
        print(lines)
        raise Failure("The hand-out made no setup program (above)")
    size = os.path.getsize(setup)
    step.say("Hand-out under Wine: %s, %d bytes (%.1f MB), in %.1f s with Wine's start (%s inside)"
             % (os.path.basename(setup), size, size / 1048576, seconds,
                "\n".join(re.findall(r"用时 [0-9.]* 秒", lines))))
    return setup, lines


def expect_installed(step, folder, folder_windows, maker, kit, version):
    """The program's files, the maker's settings byte for byte, the uninstaller and its list;
    the uninstall entry with the revision."""
    if not os.path.isfile(os.path.join(folder, "sample-request.exe")):
        print(read_text(step.log("setup-silent.out")))
        raise Failure("Nothing installed in %s" % folder)
    expected = files_of(os.path.join(kit, "customer")) + [
        "config.xml", "mail.ini", "ca.pem", "Uninstall.exe", "Uninstall.lst"]
    same_lists(sorted(expected, key=lambda name: name.encode("utf-8", "surrogateescape")),
               files_of(folder),
               "The installed files are not the kit's program with the maker's settings (above)")
    for name in ("config.xml", "mail.ini", "ca.pem"):
        if not filecmp.cmp(os.path.join(maker, name), os.path.join(folder, name), shallow=False):
            raise Failure("The installed %s is not the maker's" % name)
    shown = step.entry_value(UNINSTALL_KEY, "DisplayVersion")
    if shown != version:
        raise Failure("DisplayVersion is “%s”, not “%s”" % (shown, version))
    step.say("Installed silently (setup /S /D=%s): %d files; config.xml, mail.ini and ca.pem are "
             "the maker's; DisplayVersion %s" % (folder_windows, len(files_of(folder)), shown))


def uninstall_handed_out(step, folder):
    """The uninstall entry's quiet uninstaller, run; nothing of ours left in folder, the
    registry or the shortcuts."""
    step.uninstall_quietly(UNINSTALL_KEY, "uninstall-handout.out")
    if os.path.lexists(folder):
        print("\n".join(files_of(folder)))
        raise Failure("Left behind by the uninstaller (above)")
    if step.has_entry(UNINSTALL_KEY):
        raise Failure("The uninstall entry is still there")
    for link in step.shortcuts():
        if os.path.lexists(link):
            raise Failure("Shortcut left: %s" % link)
    step.say("Uninstalled silently: no file, folder, shortcut or uninstall entry of ours left")


def fresh_install_folder(step, windows_folder):
    """A Windows folder of drive C: for an installation, its parent removed with what an
    earlier run left."""
    folder_windows, folder = install_folders(step, windows_folder)
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    return folder_windows, folder


def try_handout(step):
    """The maker's hand-out end to end, as the desk's “生成安装程序…” does it on the maker's
    Windows (the kit's sample-request-handout.exe runs the same library): a maker's folder
    handed out from the kit into a folder with Chinese characters and a space, the setup
    program installed silently into another such folder with exactly the maker's config.xml,
    mail.ini and caFile and the revision in its uninstall entry, a request from the installed
    program through the local sink with the maker's settings, a newer hand-out over it with
    the new lists, the silent uninstall leaving nothing of ours; then the same signed with a
    certificate made for the test, checked with osslsigncode verify on Linux."""
    version = step.version()
    trial = os.path.join(step.out, "handout")
    kit = step.unpacked_kit(trial, "sample-request-handout.exe", "customer-setup/setup.exe")
    step.fresh_wine()
    step.start_display()
    step.delete_entry(UNINSTALL_KEY)
    folder_windows, folder = fresh_install_folder(step, "C:\\发布 测试\\Norvane 样品申请")
    outbox = os.path.join(trial, "outbox")
    step.start_sink(outbox)

    # 1. Unsigned, from the kit as the maker has it, into an output folder named in Chinese.
    maker, output = os.path.join(trial, "maker"), os.path.join(trial, "安装程序 输出")
    step.make_maker_folder(maker, kit)
    setup, lines = hand_out(step, kit, maker, output)
    unsigned = [line for line in lines.splitlines() if "没有指定代码签名证书" in line]
    if not unsigned:
        raise Failure("The unsigned hand-out did not say that nothing is signed")
    step.say("    " + "\n".join(unsigned))
    if not os.path.isfile(os.path.join(output, "sample-request-%s-r1-win64.zip" % version)):
        raise Failure("No portable zip")
    step.install_silently(setup, folder_windows)
    expect_installed(step, folder, folder_windows, maker, kit, version + "-r1")
    send_request(step, folder, "handout", outbox)

    # 2. The maker changes a list and hands out again: revision 2 over revision 1.
    config = os.path.join(maker, "config.xml")
    edit(config, lambda text: text.replace('<CBB_MODEL items="', '<CBB_MODEL items="新型号-r2|'))
    if "新型号-r2" not in read_text(config):
        raise Failure("The test could not change the model list")
    setup, _ = hand_out(step, kit, maker, output)
    if os.path.basename(setup) != "sample-request-%s-r2-setup.exe" % version:
        raise Failure("The second hand-out is %s" % os.path.basename(setup))
    step.install_silently(setup, folder_windows)
    expect_installed(step, folder, folder_windows, maker, kit, version + "-r2")
    step.say("The newer hand-out, installed over the older one, carries the new model list")

    # 3. Uninstalled: nothing of ours left.
    uninstall_handed_out(step, folder)

    # 4. Signed with the maker's certificate (one made for the test), its password from the
    # environment as a script gives it; the desk asks or reads the credential store.
    if not os.path.isfile(os.path.join(step.prefix, "lib/libosslsigncode.a")):
        step.say("The kit's hand-out was built without osslsigncode (no OpenSSL for Windows): "
                 "the signed hand-out is not tried")
        return
    signing = os.path.join(trial, "signing")
    os.makedirs(signing, exist_ok=True)
    signing_certificate(signing)
    certificate_file = os.path.join(signing, "证书 文件.p12")
    pkcs12(signing, certificate_file)
    stamping, tsa_check = [], []
    # A time-stamp server of the test's own on loopback, where osslsigncode has libcurl.
    if os.path.isfile(os.path.join(step.prefix, "lib/libcurl.a")):
        port = step.start_ready(step.log("timestamp-server.out"), [
            "/usr/bin/python3", os.path.join(root, "tests/support/timestamp_server.py"),
            os.path.join(signing, "authority")])
        stamping = ["--timestamp", "http://127.0.0.1:%s" % port]
        tsa_check = ["-TSA-CAfile", os.path.join(signing, "authority/tsa.pem")]
    setup, _ = hand_out(step, kit, maker, os.path.join(trial, "签名 输出"), "--pkcs12",
                        windows_path(certificate_file), *stamping)
    signed_windows, signed = fresh_install_folder(step, "C:\\签名 测试\\Norvane 样品申请")
    step.install_silently(setup, signed_windows)
    expect_installed(step, signed, signed_windows, maker, kit, version + "-r3")
    for file in (setup, os.path.join(signed, "Uninstall.exe"),
                 os.path.join(signed, "sample-request.exe"),
                 os.path.join(signed, "sample-request-mail.dll")):
        lines = verify_signature(step, file, os.path.join(signing, "certificate.pem"),
                                 step.log("verify-handout-%s.txt" % os.path.basename(file)),
                                 *tsa_check)
        stamped = any("Timestamp Server Signature verification: ok" in line for line in lines)
        step.say("osslsigncode verify -CAfile certificate.pem %s-in %s (signed by the hand-out "
                 "under Wine): %d signature ok%s" % (
                     "-TSA-CAfile tsa.pem " if tsa_check else "", os.path.basename(file),
                     sum(1 for line in lines if line.startswith("Signature verification: ok")),
                     ", time stamp ok" if stamped else ""))
    if subprocess.run(["osslsigncode", "verify", "-CAfile",
                       os.path.join(signing, "certificate.pem"), "-in",
                       os.path.join(signed, "Qt6Core.dll")], stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
        raise Failure("Qt6Core.dll carries the maker's signature: only our own files are signed")
    step.wine(os.path.join(signed, "Uninstall.exe"), "/S", stdout=subprocess.DEVNULL,
              check=True)
    run(["wineserver", "-w"])
    if os.path.lexists(signed):
        raise Failure("The signed setup program's uninstaller left files")
    if password_in((step.logs, trial), "*.p12"):
        raise Failure("The certificate's password appears in a log or a file of the hand-out")
    step.say("The signed setup program installed and uninstalled cleanly; the certificate's "
             "password appears in no log and no file")


# --- desk ----------------------------------------------------------------------------------------

def elapsed(begin):
    return "%.1f" % (time.monotonic() - begin)


def desk_keys(*keys):
    """Keys pressed in turn, as xdotool names them."""
    xdotool("key", "--delay", "80", *keys)
    time.sleep(0.3)


def desk_field(mnemonic, text):
    """The field the Alt mnemonic leads to, its text replaced."""
    desk_keys("alt+" + mnemonic, "ctrl+a")
    xdotool("type", "--delay", "30", text)


def start_desk(step, kit, *arguments):
    """The kit's desk, until its window shows; given the keyboard by a click on the empty part of
    the page tabs' bar. Returns the window."""
    step.background(["wine", os.path.join(kit, "sample-request-desk.exe"), *arguments],
                    step.log("desk-wine.out"), append=True)
    window = wait_for_window(DESK_TITLE, count=240)
    if window is None:
        print(read_text(step.log("desk-wine.out")))
        raise Failure("The kit's desk showed no window")
    time.sleep(3)  # let it paint
    click_form(window, *DESK_FOCUS)
    time.sleep(0.5)
    return window


def press_and_wait(step, key, failure, condition):
    """The key pressed, then up to 90 seconds until the condition holds; returns the seconds
    taken, or fails with a screenshot."""
    begin = time.monotonic()
    desk_keys(key)
    if not wait_until(90, condition):
        screenshot(step, step.log("desk-deployment.png"), ".")
        raise Failure(failure)
    return elapsed(begin)


def archive_count(path):
    """The number of mails the archive (requests.sqlite) holds, None when it cannot be read."""
    try:
        with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % path, uri=True)) as archive:
            return archive.execute("SELECT count(*) FROM mail").fetchone()[0]
    except sqlite3.Error:
        return None


def check_test_mail(path, sender, recipient):
    """The desk's test mail: marked as a test, from the sender to the recipient typed into the
    desk, its subject in the declared charset."""
    with open(path, "rb") as raw:
        mail = describe(raw.read())
    problems = []
    if not mail["testMark"]:
        problems.append("no X-Sample-Request-Test header")
    if sender not in mail["from"]:
        problems.append("From %r" % mail["from"])
    if recipient not in mail["to"]:
        problems.append("To %r" % mail["to"])
    if "测试" not in mail["subject"]:
        problems.append("subject %r" % mail["subject"])
    if problems:
        raise Failure("Test mail not as the desk's account says: " + "; ".join(problems))
    return "Test mail %s: from %s to %s, subject “%s”, %s" % (
        os.path.basename(path), mail["from"], mail["to"], mail["subject"], mail["charset"])


def models_and_comments(text):
    # ElementTree reads the text already decoded: a declaration would only confuse it.
    text = re.sub(r"^<\?xml[^>]*\?>", "", text)
    tree = ElementTree.fromstring(text)
    return tree.find(".//CBB_MODEL").get("items").split("|"), re.findall(r"<!--.*?-->", text, re.S)


def check_config_entry(path, declaration, entry, original):
    """config.xml still starts with the declaration, decodes strictly in the encoding it
    declares, keeps the comments of the original (the UTF-8 file it was made from), and its
    model list is the original's with the entry added."""
    raw = content(path)
    if not raw.startswith(declaration.encode("ascii")):
        raise Failure("config.xml no longer starts with %s: %r" % (declaration, raw[:60]))
    encoding = re.search(r'encoding="([^"]+)"', declaration).group(1)
    models, comments = models_and_comments(raw.decode(encoding, "strict"))
    before, before_comments = models_and_comments(read_text(original))
    if models != before + [entry]:
        raise Failure("The model list in config.xml is not the example's with %r added: ...%r"
                      % (entry, models[-3:]))
    if comments != before_comments:
        raise Failure("config.xml lost or changed its comments")
    return ("config.xml: still %s (%d bytes, decodes strictly, %d comments kept), its %d models "
            "the example's and “%s”" % (encoding, len(raw), len(comments), len(models), entry))


def check_zip_carries(path, folder, names):
    """Each name inside the zip is the folder's file byte for byte."""
    with zipfile.ZipFile(path) as archive:
        members = {os.path.basename(name): name for name in archive.namelist()}
        for name in names:
            if name not in members:
                raise Failure("%s holds no %s" % (os.path.basename(path), name))
            if archive.read(members[name]) != content(os.path.join(folder, name)):
                raise Failure("%s in %s is not the deployment's" % (name, os.path.basename(path)))
    return "%s carries the deployment's %s byte for byte" % (os.path.basename(path),
                                                             ", ".join(names))


def noted(step, line, name):
    """A check's line in the log and in logs/<name>."""
    print(line)
    write_lines(step.log(name), [line])
    return line


def desk_edit_deployment(step, kit, trial, deployment, outbox, auth_log):
    """The deployment: account, check, test mail, a pick-list entry."""
    account = {"host": "127.0.0.1", "user": "desk-user@example.com",
               "code": "desk-code-%d%d" % (random.randrange(32768), random.randrange(32768)),
               "sender": "samples-desk@example.com", "recipient": "maker-desk@example.com",
               "ca_file": "ca.pem"}
    # xdotool types a character outside the keyboard's map by remapping a spare key, which Wine
    # reads once only: the new model is typed in ASCII, the list's Chinese ones are written anew.
    entry, declaration = "SRX-W100 WINE DESK", '<?xml version="1.0" encoding="GBK"?>'
    os.makedirs(deployment, exist_ok=True)
    # As a maker keeps it on a Chinese Windows: GBK, declared so.
    first, rest = read_text(os.path.join(kit, "example/config.xml")).split("\n", 1)
    with open(os.path.join(deployment, "config.xml"), "wb") as config:
        config.write((first.replace('encoding="UTF-8"', 'encoding="GBK"', 1) + "\n" + rest)
                     .encode("gbk"))
    shutil.copy(os.path.join(kit, "example/mail.ini"), os.path.join(deployment, "mail.ini"))
    # The sink wants exactly this account, over STARTTLS with a certificate of its own that the
    # deployment's caFile names (self-signed, as the window-free delivery tests make theirs).
    sink_key = os.path.join(trial, "sink.key")
    self_signed_certificate(sink_key, os.path.join(deployment, "ca.pem"))
    step.start_sink(outbox, "--auth", "%s:%s" % (account["user"], account["code"]),
                    "--auth-required", "--auth-log", auth_log, "--tls-cert",
                    os.path.join(deployment, "ca.pem"), "--tls-key", sink_key)
    account["port"] = str(step.mail_sink_port)

    begin = time.monotonic()
    mail_ini = os.path.join(deployment, "mail.ini")
    ini_before = content(mail_ini)
    start_desk(step, kit, windows_path(deployment))
    opened = elapsed(begin)
    for field in ("host", "port"):
        desk_field(DEPLOYMENT_FIELDS[field], account[field])
    desk_keys(*DEPLOYMENT_ENCRYPTION_STARTTLS)
    for field in ("user", "code", "sender", "recipient", "ca_file"):
        desk_field(DEPLOYMENT_FIELDS[field], account[field])
    saved = press_and_wait(step, DEPLOYMENT_SAVE, "保存 wrote no mail.ini",
                           lambda: content(mail_ini) != ini_before)
    written = content(mail_ini) or b""
    for field, label in (("user", "the user name"), ("code", "the 授权码"),
                         ("sender", "the sender")):
        if account[field].encode() in written:
            raise Failure("mail.ini holds %s in clear" % label)

    def logins():
        return (content(auth_log) or b"").count(b"\n")
    checked = press_and_wait(step, DEPLOYMENT_CHECK, "检查 did not log in at the sink",
                             lambda: logins() >= 1)
    time.sleep(2)
    sent = press_and_wait(step, DEPLOYMENT_TEST_MAIL, "发送测试邮件 sent nothing to the sink",
                          lambda: len(mails(outbox)) >= 1)
    if any(line != "tls" for line in read_text(auth_log).splitlines()):
        print(read_text(auth_log))
        raise Failure("A login reached the sink outside TLS (above)")
    test_mail = noted(step, check_test_mail(mails(outbox)[-1], account["sender"],
                                            account["recipient"]), "desk-test-mail.txt")
    time.sleep(3)  # the check's last lines
    screenshot(step, step.log("desk-deployment.png"), ".")

    config = os.path.join(deployment, "config.xml")
    config_before = content(config)
    desk_keys(DEPLOYMENT_MODELS)
    xdotool("type", "--delay", "40", entry)
    desk_keys(DEPLOYMENT_ADD_MODEL)
    press_and_wait(step, DEPLOYMENT_SAVE, "保存 did not write config.xml",
                   lambda: content(config) != config_before)
    time.sleep(1)
    config_line = noted(step, check_config_entry(config, declaration, entry,
                                                 os.path.join(kit, "example/config.xml")),
                        "desk-config.txt")
    step.fresh_wine()

    # mail.ini as the kit's own check tool reads it: deciphered, and the sink's login passes.
    report = step.log("desk-check-tool.txt")
    checked_tool = step.wine(os.path.join(kit, "sample-request-check.exe"),
                             windows_path(deployment), stderr=subprocess.DEVNULL)
    lines = text_of(checked_tool.stdout).splitlines()
    write_lines(report, lines)
    if (any(line.startswith("✗") for line in lines)
            or not any(line.startswith("✓ 解密") for line in lines)
            or not any(line.startswith("✓ 登录") for line in lines)):
        print("\n".join(lines))
        raise Failure("The kit's check tool did not read the desk's mail.ini back (exit status %d)"
                      % checked_tool.returncode)
    step.say("Desk 发布 under Wine: opened in %s s; account typed and saved in %s s (no clear text "
             "in mail.ini); 检查 logged in over STARTTLS in %s s; 发送测试邮件 arrived in %s s (%s)"
             % (opened, saved, checked, sent, test_mail.split(",")[0]))
    step.say("    %s; the kit's check tool: %d ✓, %d ⚠, 解密 and 登录 ✓ (logs/desk-deployment.png)"
             % (config_line, sum(1 for line in lines if line.startswith("✓")),
                sum(1 for line in lines if line.startswith("⚠"))))


def desk_fetch_requests(step, kit, trial, starttls_port):
    """The requests: the Dovecot's mailbox read into the archive the desk shows."""
    data = os.path.join(step.wineprefix, "drive_c/users", pwd.getpwuid(os.getuid()).pw_name,
                        "AppData/Local/sample-request-collect")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    shutil.copy(os.path.join(trial, "server/ca.pem"), os.path.join(data, "ca.pem"))
    write_mailbox_ini(os.path.join(data, "mailbox.ini"), starttls_port, "starttls")
    start_desk(step, kit)
    begin = time.monotonic()
    desk_keys(REQUESTS_FETCH)
    archive = os.path.join(data, "requests.sqlite")
    if not wait_until(300, lambda: os.path.isfile(archive)
                      and (archive_count(archive) or 0) >= COLLECT_MAILS):
        screenshot(step, step.log("desk-requests.png"), ".")
        count = archive_count(archive) if os.path.isfile(archive) else None
        raise Failure("The archive holds %s mails, not %d"
                      % ("no" if count is None else count, COLLECT_MAILS))
    fetched = elapsed(begin)
    time.sleep(3)  # the table reads the archive again once the reading ends
    screenshot(step, step.log("desk-requests.png"), ".")
    step.fresh_wine()
    step.say("Desk 申请 under Wine: 收取新申请 read %d mails over STARTTLS into %s\\requests.sqlite "
             "in %s s (logs/desk-requests.png)" % (COLLECT_MAILS, os.path.basename(data), fetched))
    return archive


def utc_text(moment):
    """A moment as the archive writes it: ISO 8601, UTC, to the second."""
    return moment.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def utc_moment(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(
        tzinfo=datetime.timezone.utc)


def archive_rows(path, query, *values):
    with contextlib.closing(sqlite3.connect("file:%s?mode=ro" % path, uri=True)) as archive:
        return archive.execute(query, values).fetchall()


def overdue_requests(path, now):
    """The requests still waiting for a first contact 24 hours after they arrived."""
    return [row[0] for row in archive_rows(
        path, "SELECT request_id FROM request_work WHERE first_contact IS NULL AND arrived <= ? "
        "ORDER BY request_id", utc_text(now - datetime.timedelta(hours=24)))]


def click_table(window):
    place = geometry(window)
    if place is None:
        raise Failure("The desk's window is gone")
    click_form(window, int(place["WIDTH"] * REQUESTS_TABLE[0]),
               int(place["HEIGHT"] * REQUESTS_TABLE[1]))
    time.sleep(0.5)


def open_request_view(step, reference, shot):
    """The table's current request opened by its key; its view's window, once its title names the
    reference (None: any request)."""
    desk_keys(REQUESTS_OPEN)
    pattern = REQUEST_TITLE + (re.escape(reference) if reference else "")
    if not wait_until(30, lambda: bool(program_windows(pattern))):
        screenshot(step, step.log(shot), ".")
        raise Failure("%s opened no view of %s" % (REQUESTS_OPEN, reference or "a request"))
    time.sleep(1)
    return program_windows(pattern)[0]


def window_name(window):
    shown = subprocess.run(["xdotool", "getwindowname", str(window)], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return shown.stdout.strip()


def expect_only_row(step, window, reference, shown_by, shot):
    """The requests table shows the request alone: the view its first row opens names it, and
    stays so after next and previous, which lead nowhere along a table of one row."""
    click_table(window)
    desk_keys(REQUESTS_FIRST_ROW)
    view = open_request_view(step, None, shot)
    first = window_name(view)
    desk_keys(REQUEST_NEXT)
    time.sleep(1)
    desk_keys(REQUEST_PREVIOUS)
    time.sleep(1)
    last = window_name(view)
    desk_keys(REQUEST_CLOSE)
    time.sleep(1)
    if reference not in first or last != first:
        screenshot(step, step.log(shot), ".")
        raise Failure("%s does not show %s alone: its first row's view is “%s”, after %s and %s "
                      "“%s”" % (shown_by, reference, first, REQUEST_NEXT, REQUEST_PREVIOUS, last))


def desk_follow_up(step, kit, archive):
    """A request's follow-up by the keyboard: one request made to wait two days, then in the
    desk a request of the table set to 已联系 and given a note in its view, and the overdue filter
    showing the waiting one alone."""
    # The oldest mail's request waits: its arrival set back two days while no desk is open.
    with contextlib.closing(sqlite3.connect(archive)) as db:
        waiting, reference = db.execute(
            "SELECT w.request_id, w.reference FROM request_work w JOIN mail ON mail.id = "
            "w.request_id ORDER BY mail.sent, mail.id LIMIT 1").fetchone()
        moved = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=2)
        db.execute("UPDATE request_work SET arrived = ? WHERE request_id = ?",
                   (utc_text(moved), waiting))
        db.commit()
    before = overdue_requests(archive, datetime.datetime.now(datetime.timezone.utc))
    if before != [waiting]:
        raise Failure("Before the desk, the overdue requests are %r, not %s alone"
                      % (before[:5], reference))
    note = "WINE follow-up %d: called, sample next week" % random.randrange(10 ** 6)
    window = start_desk(step, kit)
    begin = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    click_table(window)
    desk_keys(REQUESTS_SET_CONTACTED)

    def contacted():
        return archive_rows(archive, "SELECT request_id, reference FROM request_work WHERE "
                            "state = 1")
    if not wait_until(30, lambda: len(contacted()) == 1):
        screenshot(step, step.log("desk-follow-up.png"), ".")
        raise Failure("%s set no request to 已联系 (%d are)" % (REQUESTS_SET_CONTACTED,
                                                              len(contacted())))
    (chosen, chosen_reference), = contacted()
    if chosen == waiting:
        raise Failure("The request clicked is the waiting one, %s" % reference)
    time.sleep(1)
    click_table(window)  # the same row: the table keeps its order by the mails' dates
    view = open_request_view(step, chosen_reference, "desk-follow-up.png")
    desk_keys(REQUEST_NOTE)
    xdotool("type", "--delay", "30", note)
    desk_keys(REQUEST_ADD_NOTE)

    def notes():
        return archive_rows(archive, "SELECT at, who, detail FROM request_history WHERE "
                            "request_id = ? AND kind = 4", chosen)
    if not wait_until(30, lambda: bool(notes())):
        screenshot(step, step.log("desk-follow-up.png"), ".")
        raise Failure("%s wrote no note into the history of %s" % (REQUEST_ADD_NOTE,
                                                                   chosen_reference))
    time.sleep(1)
    screenshot(step, step.log("desk-request-note.png"), ".")
    desk_keys(REQUEST_CLOSE)
    if not wait_until(15, lambda: view not in program_windows(REQUEST_TITLE)):
        raise Failure("%s did not close the view of %s" % (REQUEST_CLOSE, chosen_reference))

    desk_keys(REQUESTS_OVERDUE)
    time.sleep(2)
    screenshot(step, step.log("desk-follow-up.png"), ".")
    expect_only_row(step, window, reference, "The overdue filter", "desk-follow-up.png")
    step.fresh_wine()

    # What the archive holds now.
    (state, first_contact), = archive_rows(archive, "SELECT state, first_contact FROM "
                                           "request_work WHERE request_id = ?", chosen)
    kinds = [row[0] for row in archive_rows(archive, "SELECT kind FROM request_history WHERE "
                                            "request_id = ? ORDER BY id", chosen)]
    (at, who, detail), = notes()
    user = pwd.getpwuid(os.getuid()).pw_name
    ended = datetime.datetime.now(datetime.timezone.utc)
    problems = []
    if state != 1 or not first_contact:
        problems.append("state %r, first contact %r" % (state, first_contact))
    if 0 not in kinds:
        problems.append("no state change in its history (%r)" % kinds)
    if detail != note:
        problems.append("the note reads %r" % detail)
    if who != user:
        problems.append("the note is by %r, not %r" % (who, user))
    if not begin - datetime.timedelta(seconds=5) <= utc_moment(at) <= ended:
        problems.append("the note is of %s, not of the last %d s" % (at, (ended - begin).seconds))
    overdue = overdue_requests(archive, ended)
    if overdue != [waiting]:
        problems.append("overdue now: %r" % overdue[:5])
    if problems:
        raise Failure("The archive after the follow-up: " + "; ".join(problems))
    step.say("Desk follow-up under Wine: %s (the oldest mail's request) set back two days in the "
             "archive before the desk started; %s set %s to 已联系 (state, first contact and its "
             "history written), %s in its view wrote the note by %s at %s into request_history; "
             "%s showed %s alone (its view's %s and %s led nowhere), the archive's only overdue "
             "request (logs/desk-follow-up.png, desk-request-note.png)"
             % (reference, REQUESTS_SET_CONTACTED, chosen_reference, REQUEST_ADD_NOTE, who, at,
                REQUESTS_OVERDUE, reference, REQUEST_PREVIOUS, REQUEST_NEXT))
    return chosen_reference


def coloured_pixels(step, window):
    """The pixels of the window's image in a clear colour (not white, grey or black): what a
    chart's bars and lines bring to a page of grey and white controls."""
    image = step.log("window.pnm")
    if not pnm_of(["xwd", "-id", str(window), "-silent"], image):
        raise Failure("No image of the desk's window")
    with open(image, "rb") as pnm:
        raw = pnm.read()
    os.remove(image)
    # Binary PPM: P6, width, height, the largest value, one white space, then RGB triples.
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", raw)
    if not fields or int(fields.group(3)) != 255:
        raise Failure("The desk's window image is no 8-bit PPM")
    pixels = raw[fields.end():]
    return sum(1 for i in range(0, len(pixels) - 2, 3)
               if max(pixels[i:i + 3]) - min(pixels[i:i + 3]) > 80)


def desk_statistics(step, kit, contacted):
    """The 统计 page by its key: its charts drawn (the window's clear colours against the
    requests page's), the state funnel chosen, and its 已联系 row shown on the requests page: the
    one request the follow-up set to 已联系 alone."""
    window = start_desk(step, kit)
    time.sleep(2)
    before = coloured_pixels(step, window)
    begin = time.monotonic()
    # The mails' dates lie before the months and weeks the page shows first: the funnel counts
    # them all.
    desk_keys(STATISTICS_PAGE, STATISTICS_CHARTS, "Home",
              *(("Down",) * STATISTICS_STATES_CHART))
    if not wait_until(60, lambda: coloured_pixels(step, window) > before + 5000):
        screenshot(step, step.log("desk-statistics.png"), ".")
        raise Failure("The 统计 page drew no state funnel (%d pixels in clear colours, the "
                      "requests page %d)" % (coloured_pixels(step, window), before))
    drawn = elapsed(begin)
    time.sleep(2)  # the chart's animation
    screenshot(step, step.log("desk-statistics.png"), ".")
    coloured = coloured_pixels(step, window)
    desk_keys(STATISTICS_FIGURES, "Home", *(("Down",) * STATISTICS_CONTACTED_ROW), STATISTICS_SHOW)
    time.sleep(2)
    expect_only_row(step, window, contacted, "The state funnel's 已联系", "desk-statistics.png")
    step.fresh_wine()
    step.say("Desk 统计 under Wine: %s and the list's 状态漏斗 drew the funnel in %s s (%d pixels "
             "of the window in clear colours, the requests page %d; logs/desk-statistics.png); "
             "its 已联系 row, %s on it, showed %s alone on the requests page"
             % (STATISTICS_PAGE, drawn, coloured, before, STATISTICS_SHOW, contacted))


# --- Answers from the desk ---------------------------------------------------------------------

def bare_id(message_id):
    return (message_id or "").strip().strip("<>")


@contextlib.contextmanager
def sent_folder(server):
    """The Dovecot's account from the Linux side over TLS with the step's CA, as the account's
    other mail programs (web mail) use it: an IMAP session."""
    context = ssl.create_default_context(cafile=os.path.join(server.folder, "ca.pem"))
    imap = imaplib.IMAP4_SSL("127.0.0.1", server.port, ssl_context=context, timeout=30)
    try:
        imap.login(MAILBOX_USER, os.environ["SAMPLE_MAILBOX_PASSWORD"])
        yield imap
    finally:
        with contextlib.suppress(imaplib.IMAP4.error, OSError):
            imap.logout()


def sent_mails(server):
    """The mails in the Sent folder: {Message-ID: flags}."""
    found = {}
    with sent_folder(server) as imap:
        imap.select(REPLY_SENT_FOLDER, readonly=True)
        for number in imap.search(None, "ALL")[1][0].split():
            for part in imap.fetch(number, "(FLAGS BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")[1]:
                if isinstance(part, tuple):
                    flags = re.search(rb"FLAGS \(([^)]*)\)", part[0]).group(1).decode().split()
                    header = email.message_from_bytes(part[1], policy=email.policy.default)
                    found[bare_id(header["Message-ID"])] = flags
    return found


# Where answers go: the customer's 邮箱 of the request mails, never their sender.
CUSTOMER_ADDRESS = re.search(r"\t邮箱\t([^\t\r]+)", REQUEST_BODY).group(1)


def reply_requests(archive):
    """Two requests still 新申请, the newest: (id, reference, Message-ID, subject) each."""
    rows = archive_rows(archive, "SELECT w.request_id, w.reference, m.message_id, m.raw, "
                        "m.raw_form FROM request_work w JOIN mail m ON m.id = w.request_id "
                        "WHERE w.state = 0 AND w.first_contact IS NULL "
                        "ORDER BY w.request_id DESC LIMIT 2")
    if len(rows) != 2:
        raise Failure("The archive holds %d requests still 新申请, not two" % len(rows))
    return [row[:3] + (email.message_from_bytes(stored_mail(row[3], row[4]),
                                                policy=email.policy.default)["Subject"],)
            for row in rows]


def stored_mail(raw, form):
    """A mail's bytes as the archive keeps them: as received (0), or deflated (1) after their
    length in four bytes, big-endian, as maker/archive/StoredMail.cpp writes them."""
    if form == 0:
        return raw
    if form != 1:
        raise Failure("A mail in the archive in a form unknown here: %r" % form)
    mail = zlib.decompress(raw[4:])
    if len(mail) != int.from_bytes(raw[:4], "big"):
        raise Failure("A deflated mail in the archive is not as long as it says")
    return mail


def answer_problems(archive, request, message_id, source, who):
    """What the archive lacks of an answer of ours to the request: the mail joined to it once,
    from the source given (0 the desk, 1 the Sent folder), 新申请 → 已联系 and the first contact in
    its history by who."""
    problems = []
    joined = archive_rows(archive, "SELECT message_id, direction, source FROM request_messages "
                          "WHERE request_id = ?", request)
    if joined != [(bare_id(message_id), 0, source)]:
        problems.append("request_messages holds %r, not the answer %s alone (source %d)"
                        % (joined, message_id, source))
    (state, first_contact), = archive_rows(archive, "SELECT state, first_contact FROM "
                                           "request_work WHERE request_id = ?", request)
    if state != 1 or not first_contact:
        problems.append("state %r, first contact %r" % (state, first_contact))
    history = archive_rows(archive, "SELECT kind, who, before, after FROM request_history "
                           "WHERE request_id = ? ORDER BY id", request)
    if (0, who, "新申请", "已联系") not in history or not any(
            kind == 5 and by == who for kind, by, _, _ in history):
        problems.append("its history %r lacks 新申请 → 已联系 and the first contact by %s"
                        % (history, who))
    return problems


def open_reply_editor(step, window, reference):
    """The request found by its reference in the table's search, and its reply editor opened by
    the key; the editor's window, given the keyboard."""
    desk_field(REQUESTS_SEARCH, reference)
    time.sleep(2)  # the search narrows off the window's thread
    click_table(window)
    desk_keys(REQUESTS_FIRST_ROW, REQUESTS_REPLY)
    pattern = REPLY_TITLE + re.escape(reference)
    if not wait_until(30, lambda: bool(program_windows(pattern))):
        screenshot(step, step.log("desk-reply.png"), ".")
        raise Failure("%s opened no reply editor for %s" % (REQUESTS_REPLY, reference))
    editor = program_windows(pattern)[0]
    time.sleep(1)
    click_form(editor, *REPLY_FOCUS)
    return editor


def type_reply_account(step, editor, account):
    """The reply account typed into its dialog (回复邮箱…, from the editor) and saved: the
    password goes to the Credential Manager."""
    desk_keys(REPLY_ACCOUNT)
    if not wait_until(30, lambda: bool(program_windows(REPLY_ACCOUNT_TITLE))):
        screenshot(step, step.log("desk-reply.png"), ".")
        raise Failure("%s opened no 回复邮箱 dialog" % REPLY_ACCOUNT)
    dialog = program_windows(REPLY_ACCOUNT_TITLE)[0]
    time.sleep(1)
    click_form(dialog, *REPLY_FOCUS)
    for field in ("smtp_host", "smtp_port"):
        desk_field(REPLY_ACCOUNT_FIELDS[field], account[field])
    desk_keys(*REPLY_ACCOUNT_SMTP_STARTTLS)
    for field in ("imap_host", "imap_port"):
        desk_field(REPLY_ACCOUNT_FIELDS[field], account[field])
    desk_keys(*REPLY_ACCOUNT_IMAP_STARTTLS)
    for field in ("sent_folder", "user", "password", "sender", "ca_file"):
        desk_field(REPLY_ACCOUNT_FIELDS[field], account[field])
    desk_keys(REPLY_ACCOUNT_SAVE)
    if not wait_until(30, lambda: dialog not in program_windows(REPLY_ACCOUNT_TITLE)):
        screenshot(step, step.log("desk-reply.png"), ".")
        raise Failure("保存 did not close 回复邮箱: the account or its password was refused "
                      "(logs/desk-reply.png)")
    time.sleep(1)
    click_form(editor, *REPLY_FOCUS)
    stored = "\n".join(step.uninstall_entry(REPLY_ACCOUNT_KEY))
    if account["sender"] not in stored:
        raise Failure("The desk's settings hold no reply account:\n" + stored)
    if account["password"] in stored:
        raise Failure("The desk's settings hold the reply account's password in clear")


def check_sent_reply(path, reference, message_id, address):
    """The desk's answer as the sink received it: to the request's reply address, in reply to
    its mail, the reference number in its subject, the template 收到确认 filled in."""
    with open(path, "rb") as raw:
        mail = email.message_from_bytes(raw.read(), policy=email.policy.default)
    problems = []
    if [found.addr_spec for found in mail["To"].addresses] != [address]:
        problems.append("To %r" % str(mail["To"]))
    if bare_id(mail["In-Reply-To"]) != bare_id(message_id):
        problems.append("In-Reply-To %r, not %r" % (mail["In-Reply-To"], message_id))
    if "[%s]" % reference not in mail["Subject"]:
        problems.append("subject %r" % str(mail["Subject"]))
    text = mail.get_body(("plain",)).get_content()
    if "我们已收到贵公司" not in text or reference not in text:
        problems.append("not the template 收到确认 filled in: %r" % text[:120])
    if problems:
        raise Failure("The answer to %s at the sink: %s" % (reference, "; ".join(problems)))
    return mail


def webmail_subject(subject, reference):
    """The subject the desk's 复制 gives for web mail: the request's after 回复：, with its
    reference number."""
    return "回复：%s [%s]" % (subject, reference)


def webmail_answer(server, subject, address):
    """An answer to a request as web mail sends it, put into the Sent folder from the Linux side:
    the subject given, and no thread headers."""
    mail = email.message.EmailMessage()
    mail["From"] = MAILBOX_USER
    mail["To"] = address
    mail["Subject"] = subject
    mail["Date"] = email.utils.formatdate(localtime=True)
    mail["Message-ID"] = "<webmail-%d@example.com>" % random.randrange(10 ** 9)
    mail.set_content("您好：\n\n样品下周寄出。\n", charset="utf-8")
    with sent_folder(server) as imap:
        imap.append(REPLY_SENT_FOLDER, "(\\Seen)", imaplib.Time2Internaldate(time.time()),
                    mail.as_bytes())
    return mail["Message-ID"]


def desk_reply(step, kit, trial, server, archive):
    """An answer from the desk by the keyboard: the reply account set in its dialog (SMTP at a
    sink that wants the Dovecot's account over STARTTLS, IMAP at the Dovecot, the roots of both
    in the root certificate file), the template 收到确认 sent to a
    request's customer, its copy in the Dovecot's Sent folder; then an answer that web mail put
    into the Sent folder, found by its subject's reference number at 收取新申请."""
    user = pwd.getpwuid(os.getuid()).pw_name
    (answered, reference, message_id, _), (other, other_reference, _, other_subject) = \
        reply_requests(archive)
    address = CUSTOMER_ADDRESS
    outbox = os.path.join(trial, "reply outbox")
    auth_log = os.path.join(trial, "reply-auth.log")
    password = os.environ["SAMPLE_MAILBOX_PASSWORD"]
    # The sink's certificate is its own root, as the deployment's sink's: Qt's Schannel under
    # Wine refuses the Dovecot's, whose root is a CA of caFile (加密连接失败). The root certificate
    # file holds both roots.
    sink_key, sink_cert = (os.path.join(trial, "reply-sink.key"),
                           os.path.join(trial, "reply-sink.pem"))
    self_signed_certificate(sink_key, sink_cert)
    roots = os.path.join(trial, "reply-roots.pem")
    with open(roots, "wb") as both:
        both.write(content(sink_cert) + content(os.path.join(server.folder, "ca.pem")))
    port = step.start_other_sink(
        "reply-sink.out", outbox, "--auth", "%s:%s" % (MAILBOX_USER, password), "--auth-required",
        "--auth-log", auth_log, "--tls-cert", sink_cert, "--tls-key", sink_key)
    with sent_folder(server) as imap:
        imap.create(REPLY_SENT_FOLDER)
    account = {"smtp_host": "127.0.0.1", "smtp_port": str(port), "imap_host": "127.0.0.1",
               "imap_port": str(server.starttls_port), "sent_folder": REPLY_SENT_FOLDER,
               "user": MAILBOX_USER, "password": password, "sender": MAILBOX_USER,
               "ca_file": windows_path(roots)}
    # An account of an earlier run would answer elsewhere; none is left behind.
    step.delete_entry(REPLY_ACCOUNT_KEY)
    step.stack.callback(step.delete_entry, REPLY_ACCOUNT_KEY)

    window = start_desk(step, kit)
    editor = open_reply_editor(step, window, reference)
    type_reply_account(step, editor, account)
    desk_keys(REPLY_TEMPLATE, *REPLY_TEMPLATE_ACKNOWLEDGE)
    begin = time.monotonic()
    desk_keys(REPLY_SEND)
    if not wait_until(60, lambda: mails(outbox) and editor not in program_windows(REPLY_TITLE)):
        screenshot(step, step.log("desk-reply.png"), ".")
        raise Failure("%s sent no answer to the sink, or its editor stayed open "
                      "(logs/desk-reply.png)" % REPLY_SEND)
    sent = elapsed(begin)
    if len(mails(outbox)) != 1 or any(line != "tls" for line in read_text(auth_log).splitlines()):
        raise Failure("The sink received %d answers, its logins: %r"
                      % (len(mails(outbox)), read_text(auth_log).split()))
    mail = check_sent_reply(mails(outbox)[0], reference, message_id, address)
    copies = sent_mails(server)
    if "\\Seen" not in copies.get(bare_id(mail["Message-ID"]), []):
        raise Failure("The Dovecot's Sent folder holds no copy of the answer marked \\Seen: %r"
                      % copies)
    problems = answer_problems(archive, answered, mail["Message-ID"], 0, user)
    if problems:
        raise Failure("The archive after the answer to %s: %s" % (reference, "; ".join(problems)))
    step.say("Desk 回复 under Wine: %s on %s opened its editor, %s the 回复邮箱 dialog, typed "
             "through its mnemonics and saved (SMTP STARTTLS at a sink of the step, IMAP STARTTLS "
             "at the Dovecot, the sink's and the Dovecot's roots as 根证书文件; no password in the desk's settings); "
             "收到确认 sent by %s in %s s: one mail to %s, In-Reply-To the request's %s, "
             "subject “%s”; its copy \\Seen in the Dovecot's %s; request_messages and "
             "request_history by %s, the request 已联系"
             % (REQUESTS_REPLY, reference, REPLY_ACCOUNT, REPLY_SEND, sent, address, message_id,
                mail["Subject"], REPLY_SENT_FOLDER, user))

    # An answer sent by web mail, the reference number in its subject alone.
    webmail = webmail_subject(other_subject, other_reference)
    webmail_id = webmail_answer(server, webmail, address)
    click_form(window, *DESK_FOCUS)
    begin = time.monotonic()
    desk_keys(REQUESTS_FETCH)
    if not wait_until(90, lambda: archive_rows(archive, "SELECT 1 FROM request_messages WHERE "
                                               "message_id = ?", bare_id(webmail_id))):
        screenshot(step, step.log("desk-reply.png"), ".")
        raise Failure("收取新申请 did not join the Sent folder's answer to %s" % other_reference)
    found = elapsed(begin)
    problems = (answer_problems(archive, other, webmail_id, 1, "发件箱")
                + answer_problems(archive, answered, mail["Message-ID"], 0, user))
    if problems:
        raise Failure("The archive after reading the Sent folder: " + "; ".join(problems))
    time.sleep(2)
    desk_field(REQUESTS_SEARCH, other_reference)
    time.sleep(2)
    click_table(window)
    desk_keys(REQUESTS_FIRST_ROW)
    open_request_view(step, other_reference, "desk-reply.png")
    screenshot(step, step.log("desk-reply.png"), ".")
    desk_keys(REQUEST_CLOSE)
    step.fresh_wine()
    step.say("    an answer put into %s from the Linux side as web mail sends it (subject “%s”, "
             "no In-Reply-To or References): %s joined it to %s in %s s, 已联系 with its first "
             "contact by 发件箱 in its history; the desk's own answer found there again stayed "
             "one (logs/desk-reply.png)"
             % (REPLY_SENT_FOLDER, webmail, REQUESTS_FETCH, other_reference,
                found))


def desk_hand_out(step, kit, trial, deployment, outbox, version):
    """The hand-out from the desk's 发布 page, then its setup program as customers get it."""
    output = os.path.join(trial, "handout output")
    os.makedirs(output, exist_ok=True)
    start_desk(step, kit, windows_path(deployment))
    desk_keys(DEPLOYMENT_HAND_OUT)
    wait_until(30, lambda: bool(program_windows(HANDOUT_DIALOG_TITLE)))
    dialog = (program_windows(HANDOUT_DIALOG_TITLE) or [None])[0]
    if dialog is None:
        screenshot(step, step.log("desk-handout.png"), ".")
        raise Failure("生成安装程序… showed no dialog")
    time.sleep(1)
    click_form(dialog, *HANDOUT_DIALOG_FOCUS)
    desk_field(HANDOUT_DIALOG_OUTPUT, windows_path(output))
    begin = time.monotonic()
    desk_keys(HANDOUT_DIALOG_START)
    zip_file = os.path.join(output, "sample-request-%s-r1-win64.zip" % version)
    setup = os.path.join(output, "sample-request-%s-r1-setup.exe" % version)
    if not wait_until(300, lambda: os.path.isfile(zip_file) and os.path.isfile(setup)):
        screenshot(step, step.log("desk-handout.png"), ".")
        raise Failure("The desk's hand-out made no setup program and zip")
    made = elapsed(begin)
    time.sleep(3)  # the message that says so
    screenshot(step, step.log("desk-handout.png"), ".")
    step.fresh_wine()
    carried = noted(step, check_zip_carries(zip_file, deployment, ("config.xml", "mail.ini",
                                                                   "ca.pem")), "desk-zip.txt")
    step.say("Desk 生成安装程序 under Wine: %s, %d bytes, and the zip in %s s; %s "
             "(logs/desk-handout.png)" % (os.path.basename(setup), os.path.getsize(setup), made,
                                          carried))

    step.delete_entry(UNINSTALL_KEY)
    folder_windows, folder = fresh_install_folder(step, "C:\\桌面 发布\\Norvane 样品申请")
    step.install_silently(setup, folder_windows)
    expect_installed(step, folder, folder_windows, deployment, kit, version + "-r1")
    send_request(step, folder, "desk", outbox)
    uninstall_handed_out(step, folder)


def drive_desk(step):
    """The kit's desk in Simplified Chinese, driven by the keyboard as a maker would (the
    controls' Alt mnemonics, typing):
      1. 发布: a deployment folder from the kit's examples (its config.xml turned into GBK), the
         account typed in and saved, 检查 and 发送测试邮件 through the local sink (STARTTLS with
         its certificate as caFile, AUTH LOGIN required), mail.ini read back by the kit's check
         tool, a model added to the pick list and saved, config.xml still in its encoding;
      2. 申请: “收取新申请” from a Dovecot on the Linux side (mailbox.ini in the archive's
         folder, the password from SAMPLE_MAILBOX_PASSWORD) until the archive holds every mail;
      3. 申请: a request answered from its reply editor (Ctrl+R), the reply account typed into
         its dialog, through a sink of its own, the copy in the Dovecot's Sent folder; an answer
         put there as web mail does found by 收取新申请 (desk_reply);
      4. 发布: “生成安装程序…” into an output folder typed into its dialog, unsigned; the zip
         carries the deployment's files, and the setup program is installed silently into a
         folder with Chinese characters and a space, sends a request with the deployment's
         settings and is uninstalled.
    Nothing of the build tree is on Wine's path: the kit must carry every DLL. Screenshots of
    both pages go to logs/desk-deployment.png, desk-requests.png, desk-reply.png and
    desk-handout.png."""
    version = step.version()
    # Not build-windows/desk: that is the build's own folder for desk/.
    trial = os.path.join(step.out, "desk-drive")
    kit = step.unpacked_kit(trial, "sample-request-desk.exe", CHARTS_DLL, "example/config.xml",
                            "example/mail.ini")
    open(step.log("desk-wine.out"), "w").close()
    step.fresh_wine()
    step.start_display()
    server = step.start_mailbox(os.path.join(trial, "server"))
    deployment, outbox = os.path.join(trial, "发布 文件夹"), os.path.join(trial, "outbox")
    desk_edit_deployment(step, kit, trial, deployment, outbox, os.path.join(trial, "auth.log"))
    archive = desk_fetch_requests(step, kit, trial, server.starttls_port)
    contacted = desk_follow_up(step, kit, archive)
    desk_statistics(step, kit, contacted)
    desk_reply(step, kit, trial, server, archive)
    desk_hand_out(step, kit, trial, deployment, outbox, version)


STEPS = {"pack": pack, "run": run_program, "collect": collect_from_mailbox,
         "postgres": connect_to_postgres, "install": try_setup, "sign": try_signing,
         "desk": drive_desk, "handout": try_handout}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("step", choices=sorted(STEPS))
    parser.add_argument("--build", required=True, help="build-windows")
    parser.add_argument("--logs", required=True, help="the steps' logs and summary.txt")
    parser.add_argument("--cache", required=True, help="scripts/windows' cache")
    parser.add_argument("--ship", help="pack: the maker's folder")
    parser.add_argument("--offline", action="store_true",
                        help="pack: the check's server steps do not stop the packing")
    args = parser.parse_args()
    # Windows programs print what they print; the log keeps it as it came.
    sys.stdout.reconfigure(encoding="utf-8", errors="surrogateescape", line_buffering=True)
    step = Step(args)
    if args.step != "run":
        os.environ.pop("WINEPATH", None)  # only what the packages hold

    # A step stopped from outside still stops what it started.
    def stopped(number, _):
        raise SystemExit(128 + number)
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, stopped)
    with step.stack:
        # Last of all: its own prefix's Wine server, and with it every Windows program.
        step.stack.callback(quietly, ["wineserver", "-k"])
        try:
            STEPS[args.step](step)
        except Failure as failure:
            print(failure)
            sys.exit(1)
        except subprocess.CalledProcessError as failed:
            print("%s ended with exit status %d" % (" ".join(map(str, failed.cmd)),
                                                    failed.returncode))
            sys.exit(1)


if __name__ == "__main__":
    main()
