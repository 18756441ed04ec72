#!/usr/bin/python3
"""Runs the benchmark's paired measurements and prints one table (called by scripts/bench).

Every row compares the program with an anchor, measured in alternating pairs (A B, B A, ...), and
prints the medians and their ratio. Nothing here judges the figures: the script always ends with
exit code 0 once the table is printed; a target column only says what the figures are held to.
"""

import argparse
import datetime
import email.message
import email.utils
import json
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

USER, PASSWORD = "bench-user", "bench-secret"
SENDER, RECIPIENT = "sender@example.com", "samples@example.com"
KEY = "BenchKey42"
GROWTH_FACTORS = (1, 10, 100, 1000)
HOSTILE_LINES = (1000, 2000, 4000)
# One mail of each hostile shape this large: the size at which the third shape once took seconds.
HOSTILE_LARGE_MB = 6.75
MBOX_MAILS = (1000, 10000, 100000)
MAILBOX_MAILS = (1000, 10000)
MAILBOX_USER, MAILBOX_PASSWORD = "samples@example.com", "bench-mailbox-secret"

# A request body as the program composes it, the first 24 lines: labels, tabs, fields.
REQUEST_BODY = (
    "样品申请\r\n样品型号\tNV-200\t备注内容\t加急\r\n申请数量\t3\r\n用    途\t量产\r\n"
    "项目名称\t智能电表研发 {n}\r\n"
    "项目简介\t为国网改造项目开发新一代智能电表，\r\n需要评估贵司的样品。\r\n"
    "项目时间\t6个月\r\n预计用量\t20000\r\n\r\n"
    "企业名称\t星河电子 {n}\r\n主营业务\t电能计量设备\r\n企业性质\t民营企业\r\n"
    "所属地区\t河北省\t唐山市\t路南区\r\n企业地址\t河北省唐山市路南区建设路1号\r\n"
    "企业座机\t0315-5550100\r\n企业邮箱\tinfo@xinghe.example\r\n"
    "企业网址\thttp://www.xinghe.example\r\n\r\n"
    "申请人\t王小明\r\n职务\t经理\r\n手机号码\t013800000000\t邮箱\twang@xinghe.example\r\n"
    "收货地址\t河北省唐山市路南区建设路1号研发部\r\n\r\n备注信息\t请尽快寄出\r\n")
# Where the fuzz target's hostile seeds (tests/fuzz/corpus/request_body/spam-*) leave the
# request's shape: every line after this start is a place where the brief might end. The third
# shape reads on for three lines from each of those places, then misses the empty line: each
# later company line was a failure once, made into a text and thrown away (6.75 MB took 8 s).
HOSTILE_START = REQUEST_BODY[:REQUEST_BODY.index("项目时间")].format(n=0)
HOSTILE_SHAPES = (
    ("durations and dosages in turn", lambda lines: "项目时间\tY\r\n预计用量\tZ\r\n" * (lines // 2)),
    ("duration lines", lambda lines: "项目时间\t1\r\n" * lines),
    ("duration, dosage and company in turn",
     lambda lines: "项目时间\t1个月\r\n预计用量\t2\r\n企业名称\t3\r\n" * (lines // 3)),
)


class Run:
    """One finished process: when it started, wall time, CPU time, peak RSS, what it printed."""

    def __init__(self, started_ns, wall_ms, cpu_ms, rss_kib, stdout, code):
        self.started_ns, self.wall_ms, self.cpu_ms = started_ns, wall_ms, cpu_ms
        self.rss_kib, self.stdout, self.code = rss_kib, stdout, code


# GNU time reports the peak resident memory of the process it starts (its ru_maxrss from wait4).
# Measured from this script instead, a child would report this interpreter's: Linux keeps the
# peak of the memory a process had before its exec, and a child of Python starts as a copy of
# Python. GNU time is small, so what its child inherits is the floor the "/bin/true" row shows.
TIME = "/usr/bin/time"


def run(command, env=None, stdin_path=None, check=True, quiet=False):
    """Starts `command` under GNU time, waits for it, and measures it from just before the start
    to its exit: wall time here, CPU time from wait4 (time's own, a few hundred microseconds, with
    its child's), peak RSS as time reports it for the command alone.
    quiet: what it says on standard error is dropped."""
    env = dict(os.environ if env is None else env)
    # A preloaded library goes to the command, not to time.
    preload = env.pop("LD_PRELOAD", None)
    if preload:
        command = ["/usr/bin/env", "LD_PRELOAD=" + preload] + list(command)
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile("r") as peak:
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        try:
            started = time.monotonic_ns()
            process = subprocess.Popen([TIME, "-f", "%M", "-o", peak.name] + list(command),
                                       env=env, stdin=stdin, stdout=out,
                                       stderr=subprocess.DEVNULL if quiet else None)
            _, status, usage = os.wait4(process.pid, 0)
            ended = time.monotonic_ns()
        finally:
            if stdin_path:
                stdin.close()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        # The last line: time writes "Command exited with non-zero status" before it.
        lines = peak.read().split()
        result = Run(started, (ended - started) / 1e6, (usage.ru_utime + usage.ru_stime) * 1e3,
                     int(lines[-1]) if lines and lines[-1].isdigit() else 0, out.read().decode(),
                     process.returncode)
    if check and result.code != 0:
        sys.exit("bench: %s ended with %d" % (" ".join(command), result.code))
    return result


class MailSink:
    """tools/mail-sink/mail_sink.py on a free loopback port, until stop()."""

    def __init__(self, source, outbox, cert=None, key=None):
        command = ["/usr/bin/python3", os.path.join(source, "tools/mail-sink/mail_sink.py"),
                   "--host", "127.0.0.1", "--port", "0", "--outbox", outbox,
                   "--auth", "%s:%s" % (USER, PASSWORD)]
        if cert:
            command += ["--tls-cert", cert, "--tls-key", key]
        # aiosmtpd's notes (deprecations) go to a log, shown only when the sink does not start.
        self.log = open(outbox.rstrip("/") + ".log", "w+")
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.log)
        line = self.process.stdout.readline().decode()
        if not line.startswith("ready "):
            self.log.seek(0)
            sys.exit("bench: the mail sink did not start\n" + self.log.read())
        self.port = int(line.split()[1])

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.log.close()


def encipher(build, text, start):
    tool = os.path.join(build, "bin/sample-request-encipher")
    return run([tool, "--key", KEY, "--start", str(start), text]).stdout.strip()


def write_mail_ini(folder, build, port, tls, ca_file=""):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "mail.ini"), "w") as ini:
        ini.write("[MailSettings]\nhost=127.0.0.1\nport=%d\n" % port)
        ini.write("userName=%s\n" % encipher(build, USER, 0x3C))
        ini.write("password=%s\n" % encipher(build, PASSWORD, 0xC3))
        ini.write("senderAddress=%s\n" % encipher(build, SENDER, 0x7E))
        ini.write("recipientAddress=%s\nkey=%s\ntls=%s\ncaFile=%s\ntimeoutSeconds=30\n"
                  % (RECIPIENT, KEY, tls, ca_file))


def write_msmtprc(path, port, cert=None, group=None):
    """group: the one key exchange group msmtp may use (GnuTLS's name), or None for its own."""
    with open(path, "w") as rc:
        rc.write("account bench\nhost 127.0.0.1\nport %d\nfrom %s\n" % (port, SENDER))
        rc.write("auth login\nuser %s\npassword %s\n" % (USER, PASSWORD))
        if cert:
            rc.write("tls on\ntls_starttls on\ntls_trust_file %s\n" % cert)
            if group:
                rc.write("tls_priorities NORMAL:-GROUP-ALL:+GROUP-%s\n" % group)
        else:
            rc.write("tls off\n")
    os.chmod(path, 0o600)  # msmtp refuses a password in a file others may read


# OpenSSL's names of the key exchange groups TLS 1.3 offers, and GnuTLS's.
GNUTLS_GROUPS = {"X25519": "X25519", "X448": "X448", "prime256v1": "SECP256R1",
                 "secp384r1": "SECP384R1", "secp521r1": "SECP521R1"}


def openssl_key_exchange(port, cert):
    """The key exchange group an OpenSSL client takes with the server under this machine's
    OpenSSL settings, as the program's TLS (Qt over OpenSSL) does: OpenSSL's name, or None."""
    answer = subprocess.run(["openssl", "s_client", "-brief", "-starttls", "smtp", "-CAfile", cert,
                             "-connect", "127.0.0.1:%d" % port], input=b"QUIT\r\n",
                            capture_output=True, timeout=30)
    for line in (answer.stdout + answer.stderr).decode(errors="replace").splitlines():
        if "Temp Key:" in line:  # "ECDH, secp384r1, 384 bits" or "X25519, 253 bits"
            names = [part.strip() for part in line.split(":", 1)[1].split(",")]
            return names[1] if names[0] == "ECDH" else names[0]
    return None


def make_certificate(folder):
    cert, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
    subprocess.run(["openssl", "req", "-x509", "-nodes", "-newkey", "rsa:2048", "-days", "1",
                    "-subj", "/CN=localhost", "-addext",
                    "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    return cert, key


def qt_environment(work):
    """Qt's offscreen platform on a 1920 x 1080 screen (its own is 800 x 800, where the window
    would shrink to fit), with runtime and data folders of its own so that Qt has nothing to say
    and no draft of the developer's is restored."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    # A data folder of its own: no developer's draft changes what is measured or drawn.
    data = os.path.join(work, "data")
    os.makedirs(data, mode=0o700, exist_ok=True)
    screen = os.path.join(work, "screen.json")
    with open(screen, "w") as config:
        json.dump({"screens": [{"name": "bench", "width": 1920, "height": 1080}]}, config)
    return dict(os.environ, QT_QPA_PLATFORM="offscreen:configfile=" + screen,
                XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=data, QT_LOGGING_RULES="qt.qpa.*=false")


def fresh_copy(archive, copy):
    """`copy` made anew from `archive`, without the WAL of an earlier copy."""
    for leftover in (copy + "-wal", copy + "-shm"):
        if os.path.exists(leftover):
            os.remove(leftover)
    shutil.copyfile(archive, copy)


def paired(pairs, program, anchor):
    """Runs program() and anchor() in alternating order; returns their results as two lists."""
    a, b = [], []
    program()
    anchor()  # warm-up: caches, the server's first connection
    for i in range(pairs):
        if i % 2 == 0:
            a.append(program())
            b.append(anchor())
        else:
            b.append(anchor())
            a.append(program())
    return a, b


class Table:
    def __init__(self):
        self.rows = []

    def section(self, title, anchor):
        self.rows.append((title, anchor))

    def row(self, label, program, anchor, unit, target=None, within=None, note=""):
        """target: the highest ratio allowed, or a text when `within` holds its own check."""
        ratio = program / anchor if anchor else float("nan")
        if within is None and target is not None:
            within = ratio <= target
        self.rows.append((label, program, anchor, ratio, unit, target, within, note))

    def print(self):
        print("%-50s %11s %11s %7s  %-22s %s" % ("", "program", "anchor", "ratio", "target",
                                               "program's CPU time"))
        for row in self.rows:
            if len(row) == 2:
                print("\n%s  (anchor: %s)" % row)
                continue
            label, program, anchor, ratio, unit, target, within, note = row
            goal = ""
            if isinstance(target, str):
                goal = target
            elif target is not None:
                goal = "<= %.2f x" % target
            if within is not None:
                goal += ": met" if within else ": NOT met"
            print("  %-48s %8.2f %-2s %8.2f %-2s %7.2f  %-22s %s"
                  % (label, program, unit, anchor, unit, ratio, goal, note))


def median(values):
    return statistics.median(values)


def bench_delivery(table, args, work, name, sink, cert=None):
    folder = os.path.join(work, name)
    write_mail_ini(folder, args.build, sink.port, "starttls" if cert else "none",
                   cert or "")
    driver = os.path.join(args.build, "bin/bench-delivery")
    message = os.path.join(folder, "message.eml")
    run([driver, "message", folder, message])

    def mailer(rc, env=None):
        return lambda: run(["msmtp", "-C", rc, "-a", "bench", "--", RECIPIENT], env=env,
                           stdin_path=message)

    rc = os.path.join(folder, "msmtprc")
    write_msmtprc(rc, sink.port, cert)
    msmtp = mailer(rc)
    # msmtp writes the message in small pieces with Nagle's algorithm on: its last piece waits for
    # the server's delayed ACK, once per connection and once more in the TLS handshake. The same
    # msmtp with TCP_NODELAY preloaded does the same work without those waits.
    no_delay = dict(os.environ, LD_PRELOAD=os.path.join(args.build,
                                                         "bench/libbench-nodelay-hook.so"))
    msmtp_no_wait = mailer(rc, no_delay)
    # The program's TLS takes the group this machine's OpenSSL settings put first; GnuTLS ignores
    # them and takes its own. The same key exchange on both sides is the same work.
    group = openssl_key_exchange(sink.port, cert) if cert else None
    if group in GNUTLS_GROUPS:
        same_rc = os.path.join(folder, "msmtprc-same-group")
        write_msmtprc(same_rc, sink.port, cert, GNUTLS_GROUPS[group])
        msmtp_same_work = mailer(same_rc, no_delay)
    else:
        msmtp_same_work = None

    send = lambda count: lambda: run([driver, "send", folder, str(count)])
    whole, msmtp_whole = paired(args.pairs, send(1), msmtp)
    fair, msmtp_fair = paired(args.pairs, send(1), msmtp_no_wait)
    inner, msmtp_inner = paired(args.pairs, send(4), msmtp_no_wait)
    if msmtp_same_work:
        same, msmtp_same = paired(args.pairs, send(1), msmtp_same_work)
    if cert:
        start = os.path.join(args.build, "bin/bench-tls-start")
        tls_start, tcp_start = paired(args.pairs, lambda: run([start, "tls"]),
                                      lambda: run([start, "tcp"]))
    # The first send of a process pays for loading; the later ones show the steady cost.
    later = [median([float(x) for x in r.stdout.split()[1:]]) for r in inner]
    first = [float(r.stdout.split()[0]) for r in whole]
    wall = lambda runs: median(r.wall_ms for r in runs)
    cpu = lambda runs: median(r.cpu_ms for r in runs)
    waits = wall(msmtp_whole) - wall(msmtp_fair)

    title = "Delivery, %s" % ("STARTTLS (certificate trusted through caFile)" if cert else
                              "plain, AUTH LOGIN")
    table.section(title, "msmtp %s the same bytes to the same aiosmtpd server"
                  % ("with tls_trust_file," if cert else "sending"))
    table.row("whole process, start to exit", wall(whole), wall(msmtp_whole), "ms", 1.0,
              note="%.0f ms of msmtp's are waits for delayed ACKs; CPU %.2f ms"
              % (waits, cpu(whole)))
    table.row("the same, msmtp without its ACK waits", wall(fair), wall(msmtp_fair), "ms", 1.0,
              note="TCP_NODELAY preloaded into msmtp; CPU %.2f ms" % cpu(fair))
    table.row("whole process, CPU time", cpu(whole), cpu(msmtp_whole), "ms", 1.0,
              note="no wait counts here; steadier than wall")
    if msmtp_same_work:
        table.row("CPU time, both on the same key exchange", cpu(same), cpu(msmtp_same), "ms",
                  1.0, note="%s (this machine's OpenSSL settings), msmtp without ACK waits; "
                  "wall %.2f ms against %.2f ms" % (group, wall(same), wall(msmtp_same)))
    if cert:
        table.row("(floor: Qt's TLS start in a bare Qt program, CPU)", cpu(tls_start),
                  cpu(msmtp_whole), "ms", note="bench-tls-start: one QSslSocket, %.2f ms more "
                  "than one QTcpSocket" % (cpu(tls_start) - cpu(tcp_start)))
    table.row("in-process, 2nd-4th send: call to success", median(later), wall(msmtp_inner),
              "ms", 1.0, note="msmtp without its ACK waits, whole process")
    table.row("(1st send of a process: call to success)", median(first), wall(msmtp_fair), "ms",
              note="msmtp without its ACK waits")


def profile_delivery(args, work, kind):
    """Records one send of the delivery driver under perf (kind: plain or starttls), with the
    folder, server and certificate of the delivery rows, and prints perf's summary of it."""
    cert, key = make_certificate(work) if kind == "starttls" else (None, None)
    sink = MailSink(args.source, os.path.join(work, "outbox-profile"), cert, key)
    data = os.path.join(args.build, "delivery-%s.perf" % kind)
    try:
        folder = os.path.join(work, kind)
        write_mail_ini(folder, args.build, sink.port, "starttls" if cert else "none", cert or "")
        subprocess.run(["perf", "record", "--call-graph", "dwarf", "-F", "20000", "-o", data, "--",
                        os.path.join(args.build, "bin/bench-delivery"), "send", folder, "1"],
                       check=True)
    finally:
        sink.stop()
    # Each call with its callees: the loading of the TLS backends is
    # QTlsBackend::availableBackendNames, the reading of caFile
    # QSslConfiguration::addCaCertificates.
    subprocess.run(["perf", "report", "-i", data, "--stdio", "--children", "-g", "none",
                    "--sort", "sym", "--percent-limit", "2"], check=True)
    print("\nmore: perf report -i %s (--no-children --sort dso,sym: the time spent in each)"
          % data)


def bench_reply(table, args, work, sink, cert, key):
    """An answer from the desk (bench/ReplyDriver.cpp) against msmtp sending its bytes, held as
    the delivery rows are: msmtp without its ACK waits, on the program's key exchange group; then
    the answer with its Sent copy against msmtp and curl's APPEND of the same bytes."""
    folder = os.path.join(work, "reply")
    os.makedirs(folder, exist_ok=True)
    for reached in (work, folder):
        os.chmod(reached, 0o755)  # Dovecot's processes run as other users
    driver = os.path.join(args.build, "bin/bench-reply")
    message = os.path.join(folder, "reply.eml")
    run([driver, "message", str(sink.port), cert, message])
    rc = os.path.join(folder, "msmtprc")
    write_msmtprc(rc, sink.port, cert)
    no_delay = dict(os.environ, LD_PRELOAD=os.path.join(args.build,
                                                         "bench/libbench-nodelay-hook.so"))
    group = openssl_key_exchange(sink.port, cert)
    fair_rc = rc
    if group in GNUTLS_GROUPS:
        fair_rc = os.path.join(folder, "msmtprc-same-group")
        write_msmtprc(fair_rc, sink.port, cert, GNUTLS_GROUPS[group])
    msmtp_command = lambda config: ["msmtp", "-C", config, "-a", "bench", "--", RECIPIENT]
    msmtp = lambda: run(msmtp_command(rc), stdin_path=message)
    msmtp_fair = lambda: run(msmtp_command(fair_rc), env=no_delay, stdin_path=message)
    env = dict(os.environ, BENCH_REPLY_PASSWORD=PASSWORD)
    send = lambda count, *imap: run([driver, "send", str(sink.port), cert, str(count)]
                                    + list(imap), env=env)
    start = os.path.join(args.build, "bin/bench-tls-start")
    wall = lambda runs: median(r.wall_ms for r in runs)
    cpu = lambda runs: median(r.cpu_ms for r in runs)
    # Each line of the driver: an answer's wall and CPU milliseconds; the first pays for loading.
    answers = lambda runs, field: [median([float(line.split()[field])
                                           for line in r.stdout.splitlines()[1:]]) for r in runs]
    later = lambda runs: median(answers(runs, 0))
    later_cpu = lambda runs: median(answers(runs, 1))

    whole, msmtp_whole = paired(args.pairs, lambda: send(1), msmtp)
    fair, msmtp_fair_runs = paired(args.pairs, lambda: send(1), msmtp_fair)
    inner, msmtp_inner = paired(args.pairs, lambda: send(4), msmtp_fair)
    inner_default, msmtp_default = paired(args.pairs, lambda: send(4), msmtp)
    tls_start = [run([start, "tls"]) for _ in range(args.pairs)]
    same = "on %s (this machine's OpenSSL settings)" % group if fair_rc != rc else \
        "on GnuTLS's own group (%s has no GnuTLS name)" % group
    table.section("Reply from the desk, STARTTLS (certificate trusted through a file), no Sent "
                  "copy", "msmtp with tls_trust_file sending the same answer's bytes with the same "
                  "account to the same aiosmtpd server; without its ACK waits (TCP_NODELAY "
                  "preloaded) and %s, unless the row says otherwise" % same)
    table.row("in-process, 2nd-4th answer: press to accepted", later(inner), wall(msmtp_inner),
              "ms", 1.0, note="composed from the template (twice, as the editor does), sent, "
              "QUIT; against msmtp's whole process")
    table.row("the same, CPU time", later_cpu(inner), cpu(msmtp_inner), "ms", 1.0,
              note="every thread of the driver during the answer; msmtp's whole process")
    # The desk is running when the maker presses 发送: a process's start is not in the gesture.
    table.row("(whole process, start to exit)", wall(fair), wall(msmtp_fair_runs), "ms",
              note="Qt and its TLS loaded first; CPU %.2f ms against %.2f ms"
              % (cpu(fair), cpu(msmtp_fair_runs)))
    table.row("(floor: Qt's TLS start in a bare Qt program, CPU)", cpu(tls_start),
              cpu(msmtp_fair_runs), "ms", note="bench-tls-start tls: what no answer through Qt's "
              "TLS costs less than")
    table.row("in-process, 2nd-4th: msmtp's own default", later(inner_default),
              wall(msmtp_default), "ms", note="%.0f ms more than the fair anchor: its ACK waits, "
              "on GnuTLS's own group" % (wall(msmtp_whole) - wall(msmtp_fair_runs)))

    # With the copy the desk puts into the Sent folder: the same user and password on a Dovecot
    # with the same certificate, implicit TLS; the anchor sends with msmtp as above and appends
    # the same bytes with curl (TCP_NODELAY by its own default).
    server = Dovecot(os.path.join(folder, "imap"), {"Sent": []}, password=PASSWORD, user=USER,
                     certificate=lambda _: (cert, key))
    try:
        append = ["curl", "-s", "--ssl-reqd", "--cacert", cert, "-u", "%s:%s" % (USER, PASSWORD),
                  "-T", message, "imaps://127.0.0.1:%d/Sent" % server.port]
        both = lambda: run(["sh", "-c", "\"$@\" < \"$0\" && exec %s"
                            % " ".join("'%s'" % part for part in append), message]
                           + msmtp_command(fair_rc), env=no_delay)
        copied, both_whole = paired(args.pairs, lambda: send(1, str(server.port)), both)
        copied_inner, both_inner = paired(args.pairs, lambda: send(4, str(server.port)), both)
    finally:
        server.stop()
    table.section("Reply from the desk with its Sent copy (APPEND over implicit TLS to a local "
                  "Dovecot)", "msmtp as above, then curl appending the same bytes with the same "
                  "account and certificate, one shell")
    table.row("in-process, 2nd-4th answer: press to copied", later(copied_inner),
              wall(both_inner), "ms", 1.0, note="against msmtp's and curl's whole processes")
    table.row("the same, CPU time", later_cpu(copied_inner), cpu(both_inner), "ms", 1.0,
              note="every thread of the driver during the answer")
    table.row("(whole process, start to exit)", wall(copied), wall(both_whole), "ms",
              note="CPU %.2f ms against %.2f ms" % (cpu(copied), cpu(both_whole)))


def write_draft(data_home):
    """A draft as a customer leaves it, every field filled, in a data folder; returns the folder."""
    folder = os.path.join(data_home, "sample-request")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    fields = {name: "样品申请 %s" % name for name in (
        "cbb_Model", "edt_ModelNode", "edt_Count", "cbb_Purpose", "edt_PrjectName", "mmo_Brief",
        "edt_Dur", "edt_Dosage", "edt_Company", "edt_MainBusiness", "cbb_Person", "edt__Region3",
        "edt_CompanyAddress", "edt_CompanyPhone", "edt_CompanyEMail", "edt_CompanyWeb",
        "edt_Proposer", "cbb_Duty", "edt_Phone", "edt_EMail", "edt_Address", "mmo_OtherInfo")}
    fields.update(cbb_Region1="河北省", cbb_Region2="唐山市")
    with open(os.path.join(folder, "draft.json"), "w", encoding="utf-8") as draft:
        json.dump({"version": 1, "fields": fields}, draft, ensure_ascii=False)
    return data_home


def bench_startup(table, args, work):
    folder = os.path.join(work, "program")
    os.makedirs(folder, exist_ok=True)
    bin_dir = os.path.join(args.build, "bin")
    # A folder of its own, as deployed: the program, its delivery module, config.xml and a
    # complete mail.ini.
    for name in ("sample-request", "sample-request-mail.so", "config.xml"):
        shutil.copy2(os.path.join(bin_dir, name), folder)
    write_mail_ini(folder, args.build, 25, "none")
    report = os.path.join(work, "paint-report")
    hook = os.path.join(args.build, "bench/libbench-paint-hook.so")
    env = dict(qt_environment(work), LD_PRELOAD=hook, BENCH_PAINT_REPORT=report)

    def first_paint(command, extra=None):
        if os.path.exists(report):
            os.remove(report)
        result = run(command, env=dict(env, **(extra or {})))
        with open(report) as lines:
            values = lines.read().split()
        result.paint_ms = (int(values[0]) - result.started_ns) / 1e6
        result.extra = values[1:]
        return result

    program = [os.path.join(folder, "sample-request")]
    anchor = [os.path.join(bin_dir, "bench-anchor")]
    picture = os.path.join(work, "program.png")
    first_paint(program, {"BENCH_GRAB": picture})
    differing = int(first_paint(anchor, {"BENCH_COMPARE": picture}).extra[0])

    # The start that matters most restores a customer's draft; the picture above is of a fresh
    # form, as the anchor draws it.
    drafted = {"XDG_DATA_HOME": write_draft(os.path.join(work, "data-with-draft"))}
    a, b = paired(args.pairs, lambda: first_paint(program, drafted), lambda: first_paint(anchor))
    table.section("Start-up, offscreen platform, 1920 x 1080",
                  "bench-anchor, the same 61 controls and look without the program's logic; "
                  "%d of 913x831 pixels differ from the program's window" % differing)
    table.row("exec to first complete paint, draft restored", median(r.paint_ms for r in a),
              median(r.paint_ms for r in b), "ms", 1.05)
    table.row("peak RSS", median(r.rss_kib for r in a) / 1024,
              median(r.rss_kib for r in b) / 1024, "MB", 1.05)
    table.row("CPU time until then", median(r.cpu_ms for r in a),
              median(r.cpu_ms for r in b), "ms")


def grown_config(shipped, factor, path):
    """The shipped config.xml with every province's cities repeated `factor` times."""
    tree = ET.parse(shipped)
    cities = 0
    for province in tree.getroot().find("COMBOBOXS").find("CBB_REGION"):
        names = province.get("items", "").split("|")
        grown = names + ["%s%d" % (n, copy) for copy in range(2, factor + 1) for n in names]
        province.set("items", "|".join(grown))
        cities += len(grown)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    return cities


def bench_growth(table, args, work):
    driver = os.path.join(args.build, "bin/bench-growth")
    shipped = os.path.join(args.source, "resources/config.xml")
    env = qt_environment(work)
    folders, cities = {}, {}
    for factor in GROWTH_FACTORS:
        folders[factor] = os.path.join(work, "growth-%d" % factor)
        cities[factor] = grown_config(shipped, factor, os.path.join(folders[factor], "config.xml"))
    loads = {f: [] for f in GROWTH_FACTORS}
    switches = {f: [] for f in GROWTH_FACTORS}
    repainted = {f: [] for f in GROWTH_FACTORS}
    openings = {f: [] for f in GROWTH_FACTORS}
    for round_ in range(args.pairs + 1):
        order = GROWTH_FACTORS if round_ % 2 == 0 else tuple(reversed(GROWTH_FACTORS))
        for factor in order:
            report = json.loads(run([driver, folders[factor]], env=env).stdout)
            if round_ == 0:
                continue  # warm-up
            loads[factor].append(report["load"])
            switches[factor] += report["switch"]
            repainted[factor] += report["repainted"]
            openings[factor] += report["open"]

    wall = lambda times: [t[0] for t in times]
    cpu = lambda times: [t[1] for t in times]
    table.section("Growth of config.xml (%d cities shipped)" % cities[1],
                  "the same figure with the shipped file; the ratio against the factor")
    for factor in GROWTH_FACTORS[1:]:
        ratio = median(wall(loads[factor])) / median(wall(loads[1]))
        table.row("%dx: load (window with filled lists)" % factor, median(wall(loads[factor])),
                  median(wall(loads[1])), "ms", "<= %d x (linear)" % factor, ratio <= factor)
    for factor in GROWTH_FACTORS:
        held = factor == GROWTH_FACTORS[-1]
        for name, times, limit in (("switch handled", switches, 1.0),
                                   ("switch until repainted", repainted, None),
                                   ("open the city list", openings, 10.0)):
            table.row("%dx: %s, median" % (factor, name), median(wall(times[factor])),
                      median(wall(times[1])), "ms",
                      note="CPU %.2f ms" % median(cpu(times[factor])))
            worst = max(wall(times[factor]))
            held_here = held and limit is not None
            table.row("%dx: %s, worst of the run" % (factor, name), worst,
                      max(wall(times[1])), "ms", "<= %g ms" % limit if held_here else None,
                      worst <= limit if held_here else None,
                      note="CPU %.2f ms" % max(cpu(times[factor])))


def request_mail(n, body):
    """A request mail as a customer's program sends it: gb2312 body in base64."""
    mail = email.message.EmailMessage()
    mail["From"] = "requests@example.com"
    mail["To"] = RECIPIENT
    mail["Subject"] = "样品申请-星河电子 %d-王小明" % n
    mail["Date"] = email.utils.formatdate(1715650000 + n * 60)
    mail["Message-ID"] = "<%d@bench.example>" % n
    mail.set_content(body, charset="gb2312", cte="base64")
    return mail.as_bytes()


def bench_collect(table, args, work):
    driver = os.path.join(args.build, "bin/bench-collect")
    collect = os.path.join(args.build, "bin/sample-request-collect")
    folder = os.path.join(work, "collect")
    os.makedirs(folder, exist_ok=True)

    # Hostile bodies: one mail each, read in the driver's process (no start-up in the figure).
    table.section("Collect: hostile bodies (lines like the body's own), one mail read in-process",
                  "the same shape with %d lines; time per KB stays flat" % HOSTILE_LINES[0])
    for name, lines_of in HOSTILE_SHAPES:
        files, sizes = {}, {}
        for lines in HOSTILE_LINES:
            files[lines] = os.path.join(folder, "%s-%d.eml" % (name.replace(" ", "-"), lines))
            with open(files[lines], "wb") as out:
                out.write(request_mail(0, HOSTILE_START + lines_of(lines)))
            sizes[lines] = os.path.getsize(files[lines]) / 1024
        wall, cpu, outcome = {n: [] for n in HOSTILE_LINES}, {n: [] for n in HOSTILE_LINES}, {}
        for round_ in range(args.pairs + 1):
            order = HOSTILE_LINES if round_ % 2 == 0 else tuple(reversed(HOSTILE_LINES))
            for lines in order:
                figures = run([driver, files[lines], "9"]).stdout.split()
                if round_ > 0:
                    wall[lines].append(float(figures[0]))
                    cpu[lines].append(float(figures[1]))
                outcome[lines] = figures[2]
        # CPU time: a busy machine stretches the wall clock of a few milliseconds at random.
        per_kb = {n: median(cpu[n]) * 1000 / sizes[n] for n in HOSTILE_LINES}
        for lines in HOSTILE_LINES:
            table.row("%s, %d lines: CPU per KB" % (name, lines), per_kb[lines],
                      per_kb[HOSTILE_LINES[0]], "us", "<= 1.5 x (flat)",
                      per_kb[lines] <= 1.5 * per_kb[HOSTILE_LINES[0]],
                      note="%.0f KB: CPU %.2f ms, wall %.2f ms, %s"
                      % (sizes[lines], median(cpu[lines]), median(wall[lines]), outcome[lines]))

        # The same shape at a size of megabytes: fewer runs, each one reading taking seconds at
        # worst.
        first, second = HOSTILE_LINES[0], HOSTILE_LINES[1]
        per_line = (sizes[second] - sizes[first]) / (second - first)
        lines = int((HOSTILE_LARGE_MB * 1024 - sizes[first]) / per_line + first)
        large = os.path.join(folder, "%s-large.eml" % name.replace(" ", "-"))
        with open(large, "wb") as out:
            out.write(request_mail(0, HOSTILE_START + lines_of(lines)))
        size = os.path.getsize(large) / 1024
        runs = [run([driver, large, "1"]).stdout.split() for _ in range(3)]
        large_cpu = median(float(figures[1]) for figures in runs)
        table.row("%s, %.2f MB: CPU per KB" % (name, size / 1024), large_cpu * 1000 / size,
                  per_kb[first], "us", "<= 1.5 x (flat)",
                  large_cpu * 1000 / size <= 1.5 * per_kb[first],
                  note="%d lines: CPU %.0f ms, wall %.0f ms, %s"
                  % (lines, large_cpu, median(float(figures[0]) for figures in runs),
                     runs[-1][2]))

    # Ordinary requests: one mbox each, the whole tool from start to exit.
    boxes = {}
    for count in MBOX_MAILS:
        boxes[count] = os.path.join(folder, "requests-%d.mbox" % count)
        with open(boxes[count], "wb") as out:
            for n in range(count):
                mail = request_mail(n, REQUEST_BODY.format(n=n)).replace(b"\r\n", b"\n")
                out.write(b"From requests@example.com Tue May 14 10:30:00 2024\n" + mail + b"\n")
    runs = {n: [] for n in MBOX_MAILS}
    rounds = max(3, args.pairs // 3)
    for round_ in range(rounds + 1):
        order = MBOX_MAILS if round_ % 2 == 0 else tuple(reversed(MBOX_MAILS))
        for count in order:
            result = run([collect, "--csv", os.path.join(folder, "requests.csv"), boxes[count]],
                         quiet=True)
            if round_ > 0:
                runs[count].append(result)
    first = MBOX_MAILS[0]
    wall = {n: median(r.wall_ms for r in runs[n]) for n in MBOX_MAILS}
    rss = {n: median(r.rss_kib for r in runs[n]) / 1024 for n in MBOX_MAILS}
    table.section("Collect: ordinary requests in one mbox, whole process, %d runs" % rounds,
                  "the same figure for %d mails; linear growth keeps the ratio at or below the "
                  "factor" % first)
    for count in MBOX_MAILS:
        factor = count // first
        size = os.path.getsize(boxes[count]) / 1024 / 1024
        table.row("%d mails (%.1f MB): start to exit" % (count, size), wall[count], wall[first],
                  "ms", "<= %d x (linear)" % factor, wall[count] <= factor * wall[first],
                  note="CPU %.0f ms, %.1f us per mail"
                  % (median(r.cpu_ms for r in runs[count]), wall[count] * 1000 / count))
        table.row("%d mails: peak RSS" % count, rss[count], rss[first], "MB",
                  "<= %d x (linear)" % factor, rss[count] <= factor * rss[first],
                  note="%.1f KB per mail" % (rss[count] * 1024 / count))


def grown_archive(seed, path, factor):
    """A copy of the archive `seed` (as `bench-desk fill` makes it) holding `factor` times its
    requests: each copy later by the seed's span, under numbers, Message-IDs, hashes and reference
    numbers of its own, with its follow-up row. Written by the shell in one transaction, without
    the per-row triggers (the search index keeps the seed's requests only, which the collect tool
    does not read); the change stamp is raised once, as any change raises it."""
    shutil.copyfile(seed, path)
    if factor == 1:
        return
    sql = lambda query: run(["sqlite3", path, query]).stdout
    mail_columns = [line.split("|")[1] for line in sql("PRAGMA table_info(mail)").split()]
    work_columns = [line.split("|")[1] for line in sql("PRAGMA table_info(request_work)").split()]
    last = int(sql("SELECT max(id) FROM mail"))
    span = int(sql("SELECT CAST(strftime('%s', max(sent)) - strftime('%s', min(sent)) + 3000 "
                   "AS INTEGER) FROM mail"))
    triggers = sql("SELECT sql || ';' FROM sqlite_schema WHERE type = 'trigger' AND "
                   "tbl_name IN ('mail', 'request_work') AND sql LIKE '%AFTER INSERT%'")
    names = sql("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND "
                "tbl_name IN ('mail', 'request_work') AND sql LIKE '%AFTER INSERT%'").split()
    shifted = lambda column: ("strftime('%%Y-%%m-%%dT%%H:%%M:%%SZ', %s, '+' || (k.n * %d) || "
                              "' seconds')" % (column, span))
    changed = {"id": "id + k.n * %d" % last, "uid": "uid + k.n * %d" % last,
               "message_id": "message_id || '#' || k.n", "content_hash": "randomblob(32)",
               "sent": shifted("sent"), "request_id": "request_id + k.n * %d" % last,
               "reference": "'SR-' || k.n || '-' || reference", "arrived": shifted("arrived")}
    copy = lambda table, columns: (
        "INSERT INTO %s (%s) SELECT %s FROM %s, k;" % (
            table, ", ".join(columns), ", ".join(changed.get(c, c) for c in columns), table))
    run(["sqlite3", path, "PRAGMA synchronous = OFF; BEGIN; %s "
         "CREATE TEMP TABLE k AS WITH RECURSIVE n(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM n "
         "WHERE n < %d) SELECT n FROM n; %s %s %s UPDATE archive_change SET stamp = stamp + 1; "
         "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);"
         % ("".join("DROP TRIGGER %s;" % name for name in names), factor - 1,
            copy("mail", mail_columns), copy("request_work", work_columns), triggers)],
        quiet=True)


def free_port():
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Dovecot:
    """A Dovecot of the benchmark's own: its configuration, certificate, static user and Maildir
    in `folder`, an implicit-TLS listener on a free loopback port (and, with `starttls`, a
    STARTTLS one: starttls_port); one Maildir folder per entry of `folders` (name -> list of
    mails), written before it starts. `certificate(folder)` makes the server's certificate and key
    (default: one signed by itself). Stopped with doveadm. scripts/windows uses it too."""

    def __init__(self, folder, folders, password=MAILBOX_PASSWORD, starttls=False,
                 certificate=make_certificate, user=MAILBOX_USER):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)  # its processes run as other users
        self.cert, key = certificate(folder)
        # Dovecot does not read mail as root: the mail user is then nobody.
        uid, gid = (65534, 65534) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
        maildir = os.path.join(folder, "mail/Maildir")
        for name, mails in folders.items():
            box = os.path.join(maildir, "." + name)
            for part in ("cur", "new", "tmp"):
                os.makedirs(os.path.join(box, part), exist_ok=True)
            for n, mail in enumerate(mails):
                with open(os.path.join(box, "cur", "%d.M%dP1.bench:2," % (1715000000 + n, n)),
                          "wb") as out:
                    out.write(mail)
        for part in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(maildir, part), exist_ok=True)
        if os.geteuid() == 0:
            for top, dirs, files in os.walk(os.path.join(folder, "mail")):
                for name in [top] + [os.path.join(top, f) for f in dirs + files]:
                    os.chown(name, uid, gid)
        with open(os.path.join(folder, "passwd"), "w") as users:
            users.write("%s:{PLAIN}%s::::\n" % (user, password))
        os.chmod(os.path.join(folder, "passwd"), 0o644)
        self.port = free_port()
        self.starttls_port = free_port() if starttls else 0
        unprivileged = ""
        if os.geteuid() != 0:
            user = os.environ.get("USER", "")
            unprivileged = "default_internal_user = %s\ndefault_login_user = %s\n" % (user, user)
        self.config = os.path.join(folder, "dovecot.conf")
        with open(self.config, "w") as conf:
            conf.write(
                "protocols = imap\nlisten = 127.0.0.1\n%sbase_dir = %s/run\nstate_dir = %s/state\n"
                "log_path = %s/dovecot.log\nssl = yes\nssl_cert = <%s\nssl_key = <%s\n"
                "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %s/passwd\n}\n"
                "userdb {\n  driver = static\n  args = uid=%d gid=%d home=%s/mail\n}\n"
                "mail_location = maildir:%s\nfirst_valid_uid = 0\n"
                "service imap-login {\n  inet_listener imap {\n    port = %d\n  }\n"
                "  inet_listener imaps {\n    port = %d\n    ssl = yes\n  }\n}\n"
                % (unprivileged, folder, folder, folder, self.cert, key, folder, uid, gid,
                   folder, maildir, self.starttls_port, self.port))
        # It keeps the caller's output open: none of it is read here.
        subprocess.run(["dovecot", "-c", self.config], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        import socket
        for port in [p for p in (self.port, self.starttls_port) if p]:
            for _ in range(200):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            else:
                sys.exit("bench: dovecot does not listen")

    def stop(self):
        subprocess.run(["doveadm", "-c", self.config, "stop"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def mailbox_settings(folder, server, name):
    """NAME.ini for the collect tool and NAME.mbsyncrc for mbsync (into NAME-near/), in `folder`,
    both reading the server's folder NAME."""
    with open(os.path.join(folder, name + ".ini"), "w") as ini:
        ini.write("[Mailbox]\nhost=localhost\nport=%d\ntls=implicit\nuserName=%s\n"
                  "folder=%s\ncaFile=%s\ntimeoutSeconds=30\n"
                  % (server.port, MAILBOX_USER, name, server.cert))
    with open(os.path.join(folder, name + ".mbsyncrc"), "w") as rc:
        # mbsync matches the certificate's names, not its addresses: both go to localhost.
        rc.write("IMAPAccount bench\nHost localhost\nPort %d\nUser %s\nPass %s\n"
                 "SSLType IMAPS\nCertificateFile %s\n\nIMAPStore far\nAccount bench\n\n"
                 "MaildirStore near\nPath %s/\nInbox %s/INBOX\n\n"
                 "Channel %s\nFar :far:%s\nNear :near:%s\nSync Pull\nCreate Near\n"
                 "Expunge None\nSyncState *\n"
                 % (server.port, MAILBOX_USER, MAILBOX_PASSWORD, server.cert,
                    os.path.join(folder, name + "-near"),
                    os.path.join(folder, name + "-near/INBOX"), name, name, name))
    os.chmod(os.path.join(folder, name + ".mbsyncrc"), 0o600)
def rotated(rounds, runners):
    """Runs each of `runners` once a round, the order turned by one each round, after a round
    of warm-up; returns each one's results."""
    results = [[] for _ in runners]
    for round_ in range(rounds + 1):
        for step in range(len(runners)):
            which = (round_ + step) % len(runners)
            result = runners[which]()
            if round_ > 0:
                results[which].append(result)
    return results


def bench_mailbox(table, args, work):
    collect = os.path.join(args.build, "bin/sample-request-collect")
    folder = os.path.join(work, "mailbox")
    # Dovecot's own processes run as other users: they must reach its folder and password file.
    os.makedirs(folder, exist_ok=True)
    for reached in (work, folder):
        os.chmod(reached, 0o755)
    mails = {count: [request_mail(n, REQUEST_BODY.format(n=n)) for n in range(count)]
             for count in MAILBOX_MAILS}
    server = Dovecot(os.path.join(folder, "server"),
                     {"m%d" % count: mails[count] for count in MAILBOX_MAILS})
    env = dict(os.environ, SAMPLE_MAILBOX_PASSWORD=MAILBOX_PASSWORD,
               XDG_DATA_HOME=os.path.join(folder, "data"),
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"))
    try:
        for count in MAILBOX_MAILS:
            name = "m%d" % count
            mailbox_settings(folder, server, name)
            # mbsync syncs every mail it writes by default; the archive syncs once a batch, in
            # its WAL at synchronous = NORMAL: the fair anchor writes without a sync of its own.
            with open(os.path.join(folder, name + ".mbsyncrc")) as rc, \
                    open(os.path.join(folder, name + "-nofsync.mbsyncrc"), "w") as fast:
                fast.write("FSync no\n\n" + rc.read().replace(name + "-near", name + "-fast"))
            os.chmod(os.path.join(folder, name + "-nofsync.mbsyncrc"), 0o600)

        def first_collect(count):
            archive = os.path.join(folder, "first-%d.sqlite" % count)
            for leftover in (archive, archive + "-wal", archive + "-shm"):
                if os.path.exists(leftover):
                    os.remove(leftover)
            return run([collect, "--mailbox", os.path.join(folder, "m%d.ini" % count),
                        "--archive", archive, "--csv", os.path.join(folder, "first.csv")],
                       env=env, quiet=True)

        def first_mbsync(count, fsync=True):
            near = os.path.join(folder, "m%d-%s" % (count, "near" if fsync else "fast"))
            shutil.rmtree(near, ignore_errors=True)
            os.makedirs(near)
            rc = "m%d%s.mbsyncrc" % (count, "" if fsync else "-nofsync")
            return run(["mbsync", "-q", "-c", os.path.join(folder, rc), "m%d" % count],
                       quiet=True)

        floor_env = dict(os.environ, IMAP_FLOOR_PASSWORD=MAILBOX_PASSWORD)

        def raw_transfer(count):
            return run(["/usr/bin/python3", os.path.join(args.source, "bench/imap_floor.py"),
                        "localhost", str(server.port), server.cert, MAILBOX_USER,
                        "m%d" % count], env=floor_env, quiet=True)

        rounds = max(3, args.pairs // 3)
        table.section("Mailbox: first run over a folder of request mails on a local Dovecot "
                      "(implicit TLS), whole process, %d rounds of the four in turn" % rounds,
                      "mbsync syncing the same folder into an empty Maildir with FSync no; "
                      "then with its default, a sync per mail; then the raw transfer alone")
        for count in MAILBOX_MAILS:
            runs = rotated(rounds, [lambda: first_collect(count),
                                    lambda: first_mbsync(count, fsync=False),
                                    lambda: first_mbsync(count), lambda: raw_transfer(count)])
            wall = [median(r.wall_ms for r in runs_of) for runs_of in runs]
            cpu = [median(r.cpu_ms for r in runs_of) for runs_of in runs]
            table.row("%d mails: fetch, read, archive, table" % count, wall[0], wall[1], "ms",
                      1.0, note="CPU %.0f ms, peak RSS %.0f MB; mbsync's CPU %.0f ms"
                      % (cpu[0], median(r.rss_kib for r in runs[0]) / 1024, cpu[1]))
            table.row("  vs. mbsync with its default, FSync yes", wall[0], wall[2], "ms",
                      note="mbsync's CPU %.0f ms" % cpu[2])
            table.row("  vs. the raw transfer (imaplib, 1000 a FETCH)", wall[0], wall[3], "ms", 2.0,
                      note="imaplib's CPU %.0f ms" % cpu[3])

        # Nothing new: over the 10 000-request archive just made, and mbsync's no-op sync.
        count = MAILBOX_MAILS[-1]
        archive = os.path.join(folder, "first-%d.sqlite" % count)

        def again_collect():
            return run([collect, "--mailbox", os.path.join(folder, "m%d.ini" % count),
                        "--archive", archive, "--csv", os.path.join(folder, "again.csv")],
                       env=env, quiet=True)

        def again_mbsync():
            return run(["mbsync", "-q", "-c", os.path.join(folder, "m%d.mbsyncrc" % count),
                        "m%d" % count], quiet=True)

        program, anchor = paired(args.pairs, again_collect, again_mbsync)
        wall_p, wall_a = median(r.wall_ms for r in program), median(r.wall_ms for r in anchor)
        table.section("Mailbox: a run with no new mail over a %d-request archive, whole process, "
                      "%d pairs" % (count, args.pairs), "mbsync's no-op sync of the same folder")
        table.row("no new mail; the table left as it is", wall_p, wall_a, "ms", "<= 500 ms",
                  wall_p <= 500, note="CPU %.0f ms" % median(r.cpu_ms for r in program))

        size = sum(os.path.getsize(path) for path in (archive, archive + "-wal")
                   if os.path.exists(path))
        raw = sum(len(mail) for mail in mails[count]) / count
        table.section("Mailbox: the archive's size after %d requests" % count,
                      "the raw mail, as the Maildir holds it")
        table.row("bytes per request", size / count, raw, "B",
                  note="%.1f MB for %d requests" % (size / 1024 / 1024, count))
    finally:
        server.stop()


DESK_REQUESTS = 100000
DESK_MILLION = 1000000
DESK_MAILS = 10000
# The columns the desk's table shows, in the archive's own names.
DESK_COLUMNS = ("sent, reply_address, cbb_Model, edt_ModelNode, edt_Count, cbb_Purpose, "
                "edt_PrjectName, mmo_Brief, edt_Dur, edt_Dosage, edt_Company, edt_MainBusiness, "
                "cbb_Person, cbb_Region1, cbb_Region2, edt__Region3, edt_CompanyAddress, "
                "edt_CompanyPhone, edt_CompanyEMail, edt_CompanyWeb, edt_Proposer, cbb_Duty, "
                "edt_Phone, edt_EMail, edt_Address, mmo_OtherInfo")
# And each request's follow-up row beside it, as the desk's page reads it: the row's columns and
# the count of the customer's other requests.
DESK_WORK_COLUMNS = (
    "w.reference, w.state, w.reason, w.owner, w.follow_up, w.carrier, w.tracking_number, "
    "w.shipped_on, w.shipped_quantity, w.arrived, w.first_contact, w.last_note, w.version, "
    "(SELECT count(*) FROM request_work o WHERE o.request_id <> w.request_id AND "
    "(o.phone_key = w.phone_key OR o.mail_key = w.mail_key OR o.company_key = w.company_key))")
# What `bench-desk filter` sets, as the archive holds it: 已寄样 is state 2; the owner is one of
# the three `bench-desk work` gives.
# The follow-up row's columns the collect tool's table reads (no count of other requests).
TABLE_WORK_COLUMNS = ("w.reference, w.state, w.reason, w.owner, w.follow_up, w.carrier, "
                      "w.tracking_number, w.shipped_on, w.shipped_quantity, w.arrived, "
                      "w.first_contact, w.last_note, w.version")
DESK_FILTERS = (
    ("state", "the state 已寄样", "state IN (2)"),
    ("owner", "the owner 李娜", "owner = '李娜'"),
    ("overdue", "overdue (no first contact 24 h after arrival)",
     "first_contact IS NULL AND arrived <= '%s'"),
)


def desk_listing(archive, condition="kind = 0"):
    """The sqlite3 shell printing the desk's columns of the requests under `condition`, newest
    first: the page's query, without its limit."""
    return ["sqlite3", archive, "SELECT %s, %s FROM mail LEFT JOIN request_work w ON "
            "w.request_id = mail.id WHERE %s ORDER BY sent DESC, id DESC"
            % (DESK_COLUMNS, DESK_WORK_COLUMNS, condition)]


def bench_desk_upgrade(args, work, driver, archive, env):
    """The upgrade of the archive, turned back to version 3, to the current version, against the
    shell copying its mail table; returns the rows of its section."""
    third = os.path.join(work, "third.sqlite")
    run(["sqlite3", archive, "PRAGMA wal_checkpoint(TRUNCATE)"], quiet=True)
    shutil.copyfile(archive, third)
    run([driver, "third", third], env=env, quiet=True)
    copy = os.path.join(work, "upgraded.sqlite")

    def fresh():
        fresh_copy(third, copy)

    def upgrade():
        fresh()
        result = run([driver, "upgrade", copy], env=env, quiet=True)
        result.upgrade_ms = float(result.stdout.split()[0])
        return result

    # In the archive's own journal (WAL) and sync level (NORMAL, as the archive's connection
    # sets it), one transaction, as the upgrade writes.
    def copied(statements):
        def anchor():
            fresh()
            return run(["sqlite3", copy, "PRAGMA synchronous = NORMAL; BEGIN; %s COMMIT;"
                        % statements])
        return anchor

    tables = run(["sqlite3", third, "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                  "sql NOT LIKE 'CREATE VIRTUAL%'"]).stdout.split()
    anew = os.path.join(work, "anew.sqlite")
    attach = ("ATTACH '%s' AS anew; PRAGMA anew.journal_mode = WAL; "
              "PRAGMA anew.synchronous = NORMAL;" % anew)
    rounds = max(3, args.pairs // 3)
    rows = Table()
    rows.section("Desk: the archive of %d requests upgraded from version 3 to the current one, %d pairs"
                 % (DESK_REQUESTS, rounds),
                 "the sqlite3 shell in a copy of the same version-3 archive, one transaction, "
                 "its WAL, synchronous = NORMAL")
    a, b = paired(rounds, upgrade, copied("CREATE TABLE mail_copy AS SELECT * FROM mail;"))
    size = os.path.getsize(third) / 1024 / 1024
    rows.row("open to upgraded (vs. CREATE TABLE AS SELECT * FROM mail)",
             median(r.upgrade_ms for r in a), median(r.wall_ms for r in b), "ms", 1.0,
             note="whole process %.0f ms, CPU %.0f ms, peak RSS %.0f MB; %.0f MB archive"
             % (median(r.wall_ms for r in a), median(r.cpu_ms for r in a),
                median(r.rss_kib for r in a) / 1024, size))

    # The whole archive written anew: every table's rows (the search index's as stored) into a
    # new file of the same journal and sync level.
    def rewritten():
        for leftover in (anew, anew + "-wal", anew + "-shm"):
            if os.path.exists(leftover):
                os.remove(leftover)
        fresh()
        return run(["sqlite3", copy, attach + " BEGIN; %s COMMIT;" % "".join(
            "CREATE TABLE anew.%s AS SELECT * FROM main.%s;" % (t, t) for t in tables)])

    a, b = paired(rounds, upgrade, rewritten)
    rows.row("open to upgraded (vs. every table copied to a new file)",
             median(r.upgrade_ms for r in a), median(r.wall_ms for r in b), "ms",
             note="the tables: %s" % ", ".join(tables))

    # The same rows as the upgrade, by the shell: a follow-up row per request, numbered by the
    # day it arrived, with the indexes a lookup needs, and the index of the counted fields; the
    # search index of version 3 holds what the current one does and stays. The customers' keys are the plain fields here: the shell
    # has not the archive's functions.
    same = (
        "CREATE TABLE work_copy AS SELECT id AS request_id, 'SR-' || strftime('%Y%m%d', "
        "arrived, 'localtime') || '-' || printf('%04d', row_number() OVER (PARTITION BY "
        "date(arrived, 'localtime') ORDER BY arrived, id)) AS reference, arrived, "
        "edt_Phone AS phone_key, lower(edt_EMail) AS mail_key, edt_Company AS company_key "
        "FROM (SELECT *, coalesce(sent, read_at) AS arrived FROM mail WHERE kind = 0);"
        "CREATE UNIQUE INDEX work_copy_by_reference ON work_copy (reference);"
        "CREATE INDEX work_copy_by_phone ON work_copy (phone_key);"
        "CREATE INDEX work_copy_by_mail ON work_copy (mail_key);"
        "CREATE INDEX work_copy_by_company ON work_copy (company_key);"
        "CREATE INDEX work_copy_waiting ON work_copy (arrived);"
        # Version 5: the index of the fields the charts count, and two tables still empty.
        "CREATE INDEX mail_statistics_copy ON mail (kind, sent, cbb_Model, cbb_Region1, "
        "cbb_Purpose, cbb_Person);"
        "CREATE TABLE messages_copy (id INTEGER PRIMARY KEY, request_id INTEGER NOT NULL, "
        "message_id TEXT NOT NULL UNIQUE, at TEXT NOT NULL, seen INTEGER NOT NULL);"
        "CREATE INDEX messages_copy_by_request ON messages_copy (request_id, at, id);"
        "CREATE TABLE acknowledgement_copy (request_id INTEGER PRIMARY KEY, address TEXT, "
        "claimed_at TEXT);"
        "CREATE INDEX acknowledgement_copy_by_address ON acknowledgement_copy (address, "
        "claimed_at);")
    a, b = paired(rounds, upgrade, copied(same))
    rows.row("open to upgraded (vs. the same rows by the shell)",
             median(r.upgrade_ms for r in a), median(r.wall_ms for r in b), "ms",
             note="the floor of this work: its SQL, without the program around it")
    return rows.rows


def page_shell(archive, page_sql, condition):
    """The sqlite3 shell running the desk's page query under `condition` and its count: what the
    page reads before its rows and its count are shown, printed to a file."""
    return lambda: run(["sqlite3", archive, "%s; SELECT count(*) FROM mail WHERE %s;"
                        % (page_sql % condition, condition)])


def desk_opening(table, args, work, env, archive, requests, page_sql, shell):
    """The desk's first paint with rows against a bare QTableView over QSqlQueryModel running the
    page's query on the same archive, both timed by the paint hook from exec."""
    desk = os.path.join(args.build, "bin/sample-request-desk")
    bare = os.path.join(args.build, "bin/bench-table-anchor")
    hook = os.path.join(args.build, "bench/libbench-paint-hook.so")
    report = os.path.join(work, "desk-paint")

    def painted(command):
        def measure():
            if os.path.exists(report):
                os.remove(report)
            result = run(command, env=dict(env, LD_PRELOAD=hook, BENCH_PAINT_REPORT=report),
                         quiet=True)
            with open(report) as lines:
                result.paint_ms = (int(lines.read().split()[0]) - result.started_ns) / 1e6
            return result
        return measure

    opening = painted([desk])
    a, b = paired(args.pairs, opening, painted([bare, archive, page_sql % "kind = 0"]))
    table.section("Desk: the requests page over an archive of %d requests%s"
                  % (requests, ", 30 % of them worked on" if shell else ""),
                  "a bare QTableView over QSqlQueryModel running the page's query (first paint, "
                  "by the paint hook); the sqlite3 shell")
    table.row("exec to first complete paint with rows", median(r.paint_ms for r in a),
              median(r.paint_ms for r in b), "ms", 1.1,
              note="peak RSS %.0f MB; vs. the bare table" % (median(r.rss_kib for r in a) / 1024))
    if shell:
        c = [run(shell) for _ in range(args.pairs)]
        table.row("  the same vs. the shell printing every request", median(r.paint_ms for r in a),
                  median(r.wall_ms for r in c), "ms", 1.0)


def desk_keystrokes(table, args, driver, env, archive, page_sql, searches):
    """The last key of a search to the filtered rows painted, waits included, against the shell
    running the page's query for the same words and its count."""
    for label, text, found in searches:
        results = [run([driver, "search", archive, text], env=env, quiet=True).stdout.split()
                   for _ in range(args.pairs)]
        shell = [page_shell(archive, page_sql, found)() for _ in range(args.pairs)]
        table.row("key to filtered view painted: " + label, median(float(r[0]) for r in results),
                  median(r.wall_ms for r in shell), "ms", 2.0,
                  note="%s shown after %.0f ms; from the key event, no typing pause"
                  % (results[0][1], median(float(r[2]) for r in results)))


def bench_desk(table, args, work):
    driver = os.path.join(args.build, "bin/bench-desk")
    env = qt_environment(work)
    # The archive where the desk looks for it: the collect command's data folder.
    data = os.path.join(work, "desk-data")
    archive = os.path.join(data, "sample-request-collect", "requests.sqlite")
    os.makedirs(os.path.dirname(archive), exist_ok=True)
    run([driver, "fill", archive, str(DESK_REQUESTS)], env=env, quiet=True)
    # Before the maker's work: the upgrade's version-3 archive holds none of it.
    upgraded = bench_desk_upgrade(args, work, driver, archive, env)
    run([driver, "work", archive], env=env, quiet=True)
    env = dict(env, XDG_DATA_HOME=data)
    shell = desk_listing(archive)
    page_sql = run([driver, "page-sql"], env=env, quiet=True).stdout.strip()
    desk_opening(table, args, work, env, archive, DESK_REQUESTS, page_sql, shell)
    # Each search as the shell finds it: a word of three characters or more in the search index,
    # a shorter one (which the index cannot list) in the columns themselves.
    indexed = "kind = 0 AND id IN (SELECT rowid FROM request_search WHERE request_search MATCH '%s')"
    searches = (("a word naming one customer (buyer4242)", "buyer4242", indexed % '"buyer4242"'),
                ("a word in every request (星河电子)", "星河电子", indexed % '"星河电子"'),
                ("a word of two characters (河北)", "河北", "kind = 0 AND instr(%s, '河北') > 0"
                 % " || ".join("coalesce(%s, '')" % c.strip() for c in DESK_COLUMNS.split(","))))
    desk_keystrokes(table, args, driver, env, archive, page_sql, searches)

    # The filters of the maker's work, each against the shell printing every request it keeps
    # (the row as first defined), and beside it the fair one: the shell running the page's own
    # query, its first page and its count.
    overdue_before = (datetime.datetime.now(datetime.timezone.utc)
                      - datetime.timedelta(hours=24)).strftime("%Y-%m-%dT%H:%M:%SZ")
    for part, label, condition in DESK_FILTERS:
        if "%s" in condition:
            condition %= overdue_before
        kept = "kind = 0 AND id IN (SELECT request_id FROM request_work WHERE %s)" % condition
        listing = desk_listing(archive, kept)
        a, b = paired(args.pairs,
                      lambda: run([driver, "filter", archive, part], env=env, quiet=True),
                      lambda: run(listing))
        results = [r.stdout.split() for r in a]
        shown = median(float(r[0]) for r in results)
        table.row("filter set to filtered view: " + label, shown,
                  median(r.wall_ms for r in b), "ms", 0.1,
                  note="%s shown after %.0f ms; vs. the shell printing every row kept"
                  % (results[0][1], median(float(r[2]) for r in results)))
        fair = [page_shell(archive, page_sql, kept)() for _ in range(args.pairs)]
        table.row("  the same vs. the shell's page and count", shown,
                  median(r.wall_ms for r in fair), "ms",
                  note="the floor: the page's own query and its count")

    # A state changed from the table's key (Ctrl+2) to the row repainted, written to the archive.
    keyed = os.path.join(work, "state-key.sqlite")
    run(["sqlite3", archive, "PRAGMA wal_checkpoint(TRUNCATE)"], quiet=True)
    shutil.copyfile(archive, keyed)
    changed = run([driver, "state-key", keyed], env=env, quiet=True).stdout.split()
    table.row("state key (Ctrl+2) to the row repainted, median", float(changed[0]), 16, "ms",
              "<= 16 ms", float(changed[0]) <= 16,
              note="largest %.1f ms of %s changes, each written to the archive"
              % (float(changed[1]), changed[2]))
    table.rows.extend(upgraded)

    # The opening and the keystroke again over a million requests (none worked on).
    million = os.path.join(work, "desk-million", "sample-request-collect", "requests.sqlite")
    os.makedirs(os.path.dirname(million), exist_ok=True)
    run([driver, "fill", million, str(DESK_MILLION)], env=env, quiet=True)
    million_env = dict(env, XDG_DATA_HOME=os.path.join(work, "desk-million"))
    desk_opening(table, args, work, million_env, million, DESK_MILLION, page_sql, None)
    desk_keystrokes(table, args, driver, million_env, million, page_sql, searches[:2])

    # The window's answer to input while the mailbox is read.
    folder = os.path.join(work, "desk-mailbox")
    os.makedirs(folder, exist_ok=True)
    for reached in (work, folder):
        os.chmod(reached, 0o755)
    server = Dovecot(os.path.join(folder, "server"),
                     {"desk": [request_mail(n, REQUEST_BODY.format(n=n)) for n in range(DESK_MAILS)]})
    try:
        ini = os.path.join(folder, "mailbox.ini")
        with open(ini, "w") as out:
            out.write("[Mailbox]\nhost=localhost\nport=%d\ntls=implicit\nuserName=%s\n"
                      "folder=desk\ncaFile=%s\ntimeoutSeconds=30\n"
                      % (server.port, MAILBOX_USER, server.cert))
        mail_env = dict(env, SAMPLE_MAILBOX_PASSWORD=MAILBOX_PASSWORD,
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"))
        rounds = max(3, args.pairs // 3)
        results = []
        for n in range(rounds):
            target = os.path.join(folder, "fetched-%d.sqlite" % n)
            results.append(run([driver, "responsive", target, ini], env=mail_env, quiet=True)
                           .stdout.split())
        largest = median(float(r[0]) for r in results)
        p99 = median(float(r[1]) for r in results)
        fetched = median(int(r[2]) for r in results)
        seconds = median(float(r[3]) for r in results) / 1000
        table.section("Desk: “收取新申请” reading %d mails from a local Dovecot, %d runs"
                      % (DESK_MAILS, rounds),
                      "the target itself: 100 ms, the longest a posted event may wait")
        table.row("largest delay of an event posted every 10 ms", largest, 100, "ms",
                  "<= 100 ms", largest <= 100,
                  note="99th percentile %.1f ms; %d requests in %.1f s" % (p99, fetched, seconds))
    finally:
        server.stop()


# The grouped counts of the 统计 page's charts, as the sqlite3 shell runs them: each chart a
# query of its own over the requests the filter keeps, weeks and months in the local zone.
def statistics_counts(archive, condition, overdue_before):
    rows = "FROM mail LEFT JOIN request_work w ON w.request_id = mail.id WHERE " + condition
    waited = "(CAST(strftime('%s', first_contact) AS INTEGER) - CAST(strftime('%s', arrived) AS INTEGER))"
    queries = [
        "SELECT date(sent, 'localtime', 'weekday 0', '-6 days') AS week, count(*) %s GROUP BY week" % rows,
        "SELECT strftime('%%Y-%%m', sent, 'localtime') AS month, count(*) %s GROUP BY month" % rows,
    ] + ["SELECT %s, count(*) %s GROUP BY 1 ORDER BY 2 DESC" % (field, rows)
         for field in ("cbb_Model", "cbb_Region1", "cbb_Purpose", "cbb_Person")] + [
        "SELECT w.state, count(*) %s GROUP BY 1" % rows,
        "SELECT strftime('%%Y-%%m', sent, 'localtime') AS month, sum(first_contact IS NOT NULL AND "
        "%s < 86400), sum(first_contact IS NOT NULL OR arrived <= '%s') %s GROUP BY month"
        % (waited, overdue_before, rows),
        "SELECT CASE WHEN first_contact IS NULL THEN 5 WHEN %(w)s < 3600 THEN 0 WHEN %(w)s < 14400 "
        "THEN 1 WHEN %(w)s < 86400 THEN 2 WHEN %(w)s < 259200 THEN 3 ELSE 4 END AS bucket, count(*) "
        "%(rows)s AND w.request_id IS NOT NULL GROUP BY bucket" % {"w": waited, "rows": rows},
    ]
    return ["sqlite3", archive, ";\n".join(queries) + ";"]


def bench_statistics(table, args, work):
    driver = os.path.join(args.build, "bin/bench-desk")
    env = dict(qt_environment(work), TZ="Asia/Shanghai")
    archive = os.path.join(work, "statistics", "requests.sqlite")
    os.makedirs(os.path.dirname(archive), exist_ok=True)
    run([driver, "fill", archive, str(DESK_REQUESTS)], env=env, quiet=True)
    run([driver, "work", archive], env=env, quiet=True)
    overdue_before = (datetime.datetime.now(datetime.timezone.utc)
                      - datetime.timedelta(hours=24)).strftime("%Y-%m-%dT%H:%M:%SZ")
    statistics = os.path.join(args.build, "bin/bench-statistics")
    table.section("Statistics: the 统计 page's nine charts over an archive of %d requests, 30 %% "
                  "of them worked on" % DESK_REQUESTS,
                  "the sqlite3 shell running the same grouped counts, a query per chart")
    parts = (("all", "every request", "kind = 0"),
             ("year", "a year's requests (2024-07 to 2025-06)",
              "kind = 0 AND sent >= '2024-06-30T16:00:00Z' AND sent < '2025-06-30T16:00:00Z'"))

    def rows():
        for part, label, condition in parts:
            shell = statistics_counts(archive, condition, overdue_before)
            a, b = paired(args.pairs,
                          lambda: run([statistics, archive, part], env=env, quiet=True),
                          lambda: run(shell, env=env, quiet=True))
            results = [r.stdout.split() for r in a]
            ms = median(float(r[0]) for r in results)
            # The floor: the shell reading the counted fields of those requests once.
            floor = median(run(["sqlite3", archive, "SELECT count(cbb_Person), count(cbb_Model) "
                                "FROM mail WHERE " + condition], env=env, quiet=True).wall_ms
                           for _ in range(5))
            table.row("filter set to charts counted, one drawn: %s" % label, ms,
                      median(r.wall_ms for r in b), "ms", 1.0,
                      note="%s requests; %s; floor %.0f ms (the shell reading the fields once)"
                      % (results[0][1], "within 100 ms" if ms <= 100 else "OVER 100 ms", floor))

    rows()


TABLE_REQUESTS = (10000, 100000, 1000000)
# Mails in the benchmark's mailbox for the tables: all of them held after the first run.
TABLE_MAILBOX_MAILS = 10


def bench_tables(table, args, work):
    """The collect tool's table written from archives of TABLE_REQUESTS requests, and a run with
    nothing new over each, in the file mode and the mailbox mode."""
    collect = os.path.join(args.build, "bin/sample-request-collect")
    folder = os.path.join(work, "tables")
    os.makedirs(folder, exist_ok=True)
    for reached in (work, folder):
        os.chmod(reached, 0o755)  # Dovecot's processes run as other users
    env = qt_environment(work)
    seed = os.path.join(folder, "seed.sqlite")
    run([os.path.join(args.build, "bin/bench-desk"), "fill", seed, str(TABLE_REQUESTS[0])],
        env=env, quiet=True)
    held = os.path.join(folder, "held.eml")
    with open(held, "wb") as out:
        out.write(request_mail(10 ** 7, REQUEST_BODY.format(n=10 ** 7)))
    server = Dovecot(os.path.join(folder, "server"),
                     {"t": [request_mail(10 ** 7 + 1 + n, REQUEST_BODY.format(n=n))
                            for n in range(TABLE_MAILBOX_MAILS)]})
    env = dict(env, SAMPLE_MAILBOX_PASSWORD=MAILBOX_PASSWORD,
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"))
    mailbox_settings(folder, server, "t")
    mbsync = ["mbsync", "-q", "-c", os.path.join(folder, "t.mbsyncrc"), "t"]
    os.makedirs(os.path.join(folder, "t-near"), exist_ok=True)
    run(mbsync, quiet=True)  # its first sync: later ones find nothing new

    truth = args.floor_rss
    csv, xlsx = os.path.join(folder, "table.csv"), os.path.join(folder, "table.xlsx")
    shell_csv = os.path.join(folder, "shell.csv")
    columns = DESK_COLUMNS + ", " + TABLE_WORK_COLUMNS
    started = time.monotonic()
    try:
        for count in TABLE_REQUESTS:
            archive = os.path.join(folder, "requests-%d.sqlite" % count)
            grown_archive(seed, archive, count // TABLE_REQUESTS[0])
            size = os.path.getsize(archive) / 1024 / 1024
            files = ["--archive", archive, "--csv", csv, "--xlsx", xlsx, held]
            mailbox = ["--mailbox", os.path.join(folder, "t.ini")] + files[:-1]

            def written(options):
                def write():
                    for path in (csv, xlsx):
                        if os.path.exists(path):
                            os.remove(path)  # no table there: it is written
                    return run([collect] + options, env=env, quiet=True)
                return write

            # The floor of writing the table: the same rows and columns read in the same order
            # by the shell, printed as CSV, synced and put in place as the tool's file is.
            shell = ["sh", "-c", "sqlite3 -csv \"$0\" \"$1\" > \"$2.part\" && sync \"$2.part\" "
                     "&& mv \"$2.part\" \"$2\"", archive,
                     "SELECT %s FROM mail LEFT JOIN request_work w ON w.request_id = mail.id "
                     "WHERE kind = 0 ORDER BY sent, id" % columns, shell_csv]
            rounds = 1 if count >= 1000000 else 3
            table.section("Collect: the table of an archive of %d requests (%.0f MB), whole "
                          "process, %d pairs" % (count, size, rounds),
                          "the sqlite3 shell printing the same columns of the same rows in the "
                          "same order as CSV, synced and renamed into place")
            for label, options in (("CSV written", ["--archive", archive, "--csv", csv, held]),
                                   ("CSV and XLSX written", files)):
                a, b = paired(rounds, written(options), lambda: run(shell))
                table.row(label, median(r.wall_ms for r in a), median(r.wall_ms for r in b), "ms",
                          note="CPU %.0f ms; peak RSS %.1f MB (shell %.1f MB)"
                          % (median(r.cpu_ms for r in a), median(r.rss_kib for r in a) / 1024,
                             median(r.rss_kib for r in b) / 1024))
            rss = median(r.rss_kib for r in a) / 1024
            table.row("CSV and XLSX written: peak RSS", rss, truth, "MB", "<= 100 MB",
                      rss <= 100, note="against /bin/true")

            # Nothing new: the tables stay; the floor is the archive opened and its stamp read.
            run([collect] + mailbox, env=env, quiet=True)  # the mailbox's mails held
            stamp = lambda: run(["sqlite3", archive, "SELECT stamp FROM archive_change"])
            table.section("Collect: a run with nothing new over the archive of %d requests, whole "
                          "process, %d pairs" % (count, args.pairs),
                          "files: the shell reading the archive's stamp; mailbox: mbsync's "
                          "no-op sync of the same folder")
            kept = [os.stat(path).st_mtime_ns for path in (csv, xlsx)]
            for label, options, anchor in (
                    ("files (one held mail), --csv and --xlsx", files, stamp),
                    ("mailbox (%d mails, all held), --csv and --xlsx" % TABLE_MAILBOX_MAILS,
                     mailbox, lambda: run(mbsync, quiet=True))):
                a, b = paired(args.pairs, lambda: run([collect] + options, env=env, quiet=True),
                              anchor)
                # Met only when neither table was written again.
                unchanged = kept == [os.stat(path).st_mtime_ns for path in (csv, xlsx)]
                wall = median(r.wall_ms for r in a)
                table.row(label, wall, median(r.wall_ms for r in b), "ms", "<= 200 ms",
                          wall <= 200 and unchanged,
                          note="CPU %.0f ms, peak RSS %.1f MB"
                          % (median(r.cpu_ms for r in a), median(r.rss_kib for r in a) / 1024))
            for leftover in (archive, archive + "-wal", archive + "-shm"):
                if os.path.exists(leftover):
                    os.remove(leftover)
    finally:
        server.stop()
    table.section("Collect: the tables' sections above took %.0f s, the archives' making "
                  "included" % (time.monotonic() - started), "none, the benchmark's own time")
SENT_MAILS = 10000


def sent_mail(n):
    """A mail of the reply account's Sent folder: two of three answer request n by In-Reply-To
    or References, as a mail program writes them; the third is about something else."""
    mail = email.message.EmailMessage()
    mail["From"] = "sales@maker.example"
    mail["To"] = "customer%d@example.com" % n
    mail["Date"] = email.utils.formatdate(1715650000 + n * 60 + 3600)
    mail["Message-ID"] = "<sent%d@maker.example>" % n
    if n % 3 == 0:
        mail["Subject"] = "回复：样品申请-星河电子 %d-王小明" % n
        mail["In-Reply-To"] = "<%d@bench.example>" % n
    elif n % 3 == 1:
        mail["Subject"] = "Re: 样品申请-星河电子 %d-王小明" % n
        mail["References"] = "<%d@bench.example> <other%d@example.com>" % (n, n)
    else:
        mail["Subject"] = "周报 %d" % n
    mail.set_content("王先生您好：\n\n样品已安排寄出，请查收。\n\n销售部\n" * 3)
    return mail.as_bytes()


def bench_sent_folder(table, args, work):
    """The Sent folder of 10 000 mails read into an archive of as many requests, every pair
    from the same archive copied afresh, against mbsync syncing the folder into an empty Maildir:
    with FSync no (the archive syncs once a batch, not once a mail), then with its default."""
    driver = os.path.join(args.build, "bin/bench-sent")
    collect = os.path.join(args.build, "bin/sample-request-collect")
    folder = os.path.join(work, "sent")
    os.makedirs(folder, exist_ok=True)
    for reached in (work, folder):
        os.chmod(reached, 0o755)
    server = Dovecot(os.path.join(folder, "server"),
                     {"requests": [request_mail(n, REQUEST_BODY.format(n=n))
                                   for n in range(SENT_MAILS)],
                      "Sent": [sent_mail(n) for n in range(SENT_MAILS)]})
    env = dict(os.environ, SAMPLE_MAILBOX_PASSWORD=MAILBOX_PASSWORD,
               XDG_DATA_HOME=os.path.join(folder, "data"),
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"))
    try:
        for name in ("requests", "Sent"):
            with open(os.path.join(folder, name + ".ini"), "w") as ini:
                ini.write("[Mailbox]\nhost=localhost\nport=%d\ntls=implicit\nuserName=%s\n"
                          "folder=%s\ncaFile=%s\ntimeoutSeconds=30\n"
                          % (server.port, MAILBOX_USER, name, server.cert))
        for fsync in ("yes", "no"):
            rc = os.path.join(folder, "fsync-%s.mbsyncrc" % fsync)
            with open(rc, "w") as out:
                out.write("FSync %s\n\nIMAPAccount bench\nHost localhost\nPort %d\nUser %s\n"
                          "Pass %s\nSSLType IMAPS\nCertificateFile %s\n\nIMAPStore far\n"
                          "Account bench\n\nMaildirStore near\nPath %s/\nInbox %s/INBOX\n\n"
                          "Channel sent\nFar :far:Sent\nNear :near:Sent\nSync Pull\n"
                          "Create Near\nExpunge None\nSyncState *\n"
                          % (fsync, server.port, MAILBOX_USER, MAILBOX_PASSWORD, server.cert,
                             os.path.join(folder, "near-" + fsync),
                             os.path.join(folder, "near-" + fsync, "INBOX")))
            os.chmod(rc, 0o600)
        base = os.path.join(folder, "requests.sqlite")
        run([collect, "--mailbox", os.path.join(folder, "requests.ini"), "--archive", base,
             "--csv", os.path.join(folder, "requests.csv")], env=env, quiet=True)
        archive = os.path.join(folder, "work.sqlite")

        def program():
            fresh_copy(base, archive)
            result = run([driver, os.path.join(folder, "Sent.ini"), archive], env=env,
                         quiet=True)
            if result.stdout.split() != [str(SENT_MAILS), str(2 * SENT_MAILS // 3 + 1)]:
                sys.exit("bench: the Sent folder read otherwise: " + result.stdout)
            return result

        def mbsync(fsync):
            near = os.path.join(folder, "near-" + fsync)
            shutil.rmtree(near, ignore_errors=True)
            os.makedirs(near)
            return run(["mbsync", "-q", "-c", os.path.join(folder, "fsync-%s.mbsyncrc" % fsync),
                        "sent"], quiet=True)

        # The floor: the transfer alone, the same TLS and login, the bodies asked for in UID
        # ranges of 1000 (as the reading's batches) and dropped; a process, as the program is.
        floor_env = dict(os.environ, IMAP_FLOOR_PASSWORD=MAILBOX_PASSWORD)
        floor = lambda: run(["/usr/bin/python3", os.path.join(args.source, "bench/imap_floor.py"),
                             "localhost", str(server.port), server.cert, MAILBOX_USER, "Sent"],
                            env=floor_env, quiet=True)

        rounds = max(3, args.pairs // 3)
        table.section("Sent folder: %d mails read into an archive of as many requests on a local "
                      "Dovecot (implicit TLS), whole process, %d pairs" % (SENT_MAILS, rounds),
                      "mbsync syncing the folder into an empty Maildir, FSync no (the target's: "
                      "the archive's durability); then its default, a sync per mail; then the "
                      "transfer alone, the floor")
        # FSync no is the archive's durability (a batch committed in its WAL at synchronous =
        # NORMAL, nothing synced per mail): the target's anchor. The default syncs every mail.
        for fsync, target in (("no", 0.5), ("yes", None)):
            program_runs, anchor = paired(rounds, program, lambda: mbsync(fsync))
            table.row("fetch, read, join, store (mbsync FSync %s)" % fsync,
                      median(r.wall_ms for r in program_runs), median(r.wall_ms for r in anchor),
                      "ms", target, note="CPU %.0f ms (mbsync %.0f ms), peak RSS %.0f MB"
                      % (median(r.cpu_ms for r in program_runs),
                         median(r.cpu_ms for r in anchor),
                         median(r.rss_kib for r in program_runs) / 1024))
        program_runs, floors = paired(rounds, program, floor)
        table.row("fetch, read, join, store (the transfer's floor)",
                  median(r.wall_ms for r in program_runs), median(r.wall_ms for r in floors),
                  "ms", note="imap_floor.py, whole process; CPU %.0f ms"
                  % median(r.cpu_ms for r in floors))
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the Release build folder")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--pairs", type=int, default=11, help="pairs per row (at least 7)")
    parser.add_argument("--only", choices=("delivery", "startup", "growth", "collect", "tables",
                                           "mailbox", "sent",
                                           "desk", "statistics", "reply"),
                        action="append", help="run only these parts (repeatable)")
    parser.add_argument("--profile", choices=("plain", "starttls"),
                        help="instead of the table: perf's profile of one delivery")
    args = parser.parse_args()
    args.pairs = max(args.pairs, 7)
    if args.profile:
        with tempfile.TemporaryDirectory(prefix="sample-request-profile-") as work:
            profile_delivery(args, work, args.profile)
        return
    parts = args.only or ["delivery", "startup", "growth", "collect", "tables", "mailbox", "sent", "desk",
                          "statistics", "reply"]

    table = Table()
    # Every peak RSS below is GNU time's: the floor it leaves, beside what this script holds,
    # which a child started from it would report as its own.
    args.floor_rss = median(run(["/bin/true"]).rss_kib for _ in range(5)) / 1024
    table.section("Memory as measured: every peak RSS of this table comes from GNU time",
                  "this script's own peak RSS, which a child started from it would report")
    table.row("/bin/true, measured as every row is", args.floor_rss,
              resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, "MB",
              note="the floor of any peak RSS below")
    load_before = os.getloadavg()
    with tempfile.TemporaryDirectory(prefix="sample-request-bench-") as work:
        if "delivery" in parts:
            cert, key = make_certificate(work)
            plain = MailSink(args.source, os.path.join(work, "outbox-plain"))
            tls = MailSink(args.source, os.path.join(work, "outbox-tls"), cert, key)
            try:
                bench_delivery(table, args, work, "plain", plain)
                bench_delivery(table, args, work, "starttls", tls, cert)
            finally:
                plain.stop()
                tls.stop()
        if "startup" in parts:
            bench_startup(table, args, work)
        if "growth" in parts:
            bench_growth(table, args, work)
        if "collect" in parts:
            bench_collect(table, args, work)
        if "tables" in parts:
            bench_tables(table, args, work)
        if "mailbox" in parts:
            bench_mailbox(table, args, work)
        if "sent" in parts:
            bench_sent_folder(table, args, work)
        if "desk" in parts:
            bench_desk(table, args, work)
        if "statistics" in parts:
            bench_statistics(table, args, work)
        if "reply" in parts:
            os.makedirs(os.path.join(work, "reply"), exist_ok=True)
            cert, key = make_certificate(os.path.join(work, "reply"))
            sink = MailSink(args.source, os.path.join(work, "outbox-reply"), cert, key)
            try:
                bench_reply(table, args, work, sink, cert, key)
            finally:
                sink.stop()
    load_after = os.getloadavg()

    print("sample-request benchmark, %s, %s, %d CPUs, %d pairs per row, medians"
          % (datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), platform.machine(),
             os.cpu_count(), args.pairs))
    print("load average %.2f before, %.2f after (more than the CPUs means noisy figures)\n"
          % (load_before[0], load_after[0]))
    table.print()


if __name__ == "__main__":
    main()
