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


def run(command, env=None, stdin_path=None, check=True, quiet=False):
    """Starts `command`, waits for it, and measures it from just before the start to its exit.
    quiet: what it says on standard error is dropped."""
    with tempfile.TemporaryFile() as out:
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        try:
            started = time.monotonic_ns()
            process = subprocess.Popen(command, env=env, stdin=stdin, stdout=out,
                                       stderr=subprocess.DEVNULL if quiet else None)
            _, status, usage = os.wait4(process.pid, 0)
            ended = time.monotonic_ns()
        finally:
            if stdin_path:
                stdin.close()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        result = Run(started, (ended - started) / 1e6, (usage.ru_utime + usage.ru_stime) * 1e3,
                     usage.ru_maxrss, out.read().decode(), process.returncode)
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


def write_msmtprc(path, port, cert=None):
    with open(path, "w") as rc:
        rc.write("account bench\nhost 127.0.0.1\nport %d\nfrom %s\n" % (port, SENDER))
        rc.write("auth login\nuser %s\npassword %s\n" % (USER, PASSWORD))
        if cert:
            rc.write("tls on\ntls_starttls on\ntls_trust_file %s\n" % cert)
        else:
            rc.write("tls off\n")
    os.chmod(path, 0o600)  # msmtp refuses a password in a file others may read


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
    rc = os.path.join(folder, "msmtprc")
    write_msmtprc(rc, sink.port, cert)
    msmtp = lambda: run(["msmtp", "-C", rc, "-a", "bench", "--", RECIPIENT], stdin_path=message)

    whole, msmtp_whole = paired(args.pairs, lambda: run([driver, "send", folder, "1"]), msmtp)
    inner, msmtp_inner = paired(args.pairs, lambda: run([driver, "send", folder, "4"]), msmtp)
    # The first send of a process pays for loading; the later ones show the steady cost.
    later = [median([float(x) for x in r.stdout.split()[1:]]) for r in inner]
    first = [float(r.stdout.split()[0]) for r in whole]

    title = "Delivery, %s" % ("STARTTLS (certificate trusted through caFile)" if cert else
                              "plain, AUTH LOGIN")
    table.section(title, "msmtp %s the same bytes to the same aiosmtpd server"
                  % ("with tls_trust_file," if cert else "sending"))
    table.row("whole process, start to exit", median(r.wall_ms for r in whole),
              median(r.wall_ms for r in msmtp_whole), "ms", 1.0)
    table.row("whole process, CPU time", median(r.cpu_ms for r in whole),
              median(r.cpu_ms for r in msmtp_whole), "ms")
    table.row("in-process, 2nd-4th send: call to success", median(later),
              median(r.wall_ms for r in msmtp_inner), "ms", 1.0)
    table.row("(1st send of a process: call to success)", median(first),
              median(r.wall_ms for r in msmtp_whole), "ms")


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
                 certificate=make_certificate):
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
            users.write("%s:{PLAIN}%s::::\n" % (MAILBOX_USER, password))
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

        def first_collect(count):
            archive = os.path.join(folder, "first-%d.sqlite" % count)
            for leftover in (archive, archive + "-wal", archive + "-shm"):
                if os.path.exists(leftover):
                    os.remove(leftover)
            return run([collect, "--mailbox", os.path.join(folder, "m%d.ini" % count),
                        "--archive", archive, "--csv", os.path.join(folder, "first.csv")],
                       env=env, quiet=True)

        def first_mbsync(count):
            shutil.rmtree(os.path.join(folder, "m%d-near" % count), ignore_errors=True)
            os.makedirs(os.path.join(folder, "m%d-near" % count))
            return run(["mbsync", "-q", "-c", os.path.join(folder, "m%d.mbsyncrc" % count),
                        "m%d" % count], quiet=True)

        rounds = max(3, args.pairs // 3)
        table.section("Mailbox: first run over a folder of request mails on a local Dovecot "
                      "(implicit TLS), whole process, %d pairs" % rounds,
                      "mbsync syncing the same folder into an empty Maildir")
        for count in MAILBOX_MAILS:
            program, anchor = paired(rounds, lambda: first_collect(count),
                                     lambda: first_mbsync(count))
            wall_p, wall_a = median(r.wall_ms for r in program), median(r.wall_ms for r in anchor)
            table.row("%d mails: fetch, read, archive, table" % count, wall_p, wall_a, "ms", 0.5,
                      note="CPU %.0f ms, peak RSS %.0f MB"
                      % (median(r.cpu_ms for r in program),
                         median(r.rss_kib for r in program) / 1024))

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
        table.row("no new mail; the whole table written", wall_p, wall_a, "ms", "<= 500 ms",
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
    """The upgrade of the archive, turned back to version 3, to version 4, against the shell
    copying its mail table; returns the rows of its section."""
    third = os.path.join(work, "third.sqlite")
    run(["sqlite3", archive, "PRAGMA wal_checkpoint(TRUNCATE)"], quiet=True)
    shutil.copyfile(archive, third)
    run([driver, "third", third], env=env, quiet=True)
    copy = os.path.join(work, "upgraded.sqlite")

    def fresh():
        for leftover in (copy + "-wal", copy + "-shm"):
            if os.path.exists(leftover):
                os.remove(leftover)
        shutil.copyfile(third, copy)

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

    # The text the archive's trigger gives the search index of a request, as the archive holds
    # it, for the shell's own filling of the same index.
    trigger = run(["sqlite3", archive, "SELECT sql FROM sqlite_schema WHERE name = "
                   "'request_enters'"]).stdout
    searched = trigger[trigger.index("SELECT mail.id, ") + 16:
                       trigger.index(" FROM mail WHERE mail.id = new.request_id")]
    tables = run(["sqlite3", third, "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                  "sql NOT LIKE 'CREATE VIRTUAL%'"]).stdout.split()
    anew = os.path.join(work, "anew.sqlite")
    attach = ("ATTACH '%s' AS anew; PRAGMA anew.journal_mode = WAL; "
              "PRAGMA anew.synchronous = NORMAL;" % anew)
    rounds = max(3, args.pairs // 3)
    rows = Table()
    rows.section("Desk: the archive of %d requests upgraded from version 3 to 4, %d pairs"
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
    # day it arrived, with the indexes a lookup needs, and the search index filled anew from it.
    # The customers' keys are the plain fields here: the shell has not the archive's functions.
    same = (
        "DROP TABLE request_search;"
        "CREATE VIRTUAL TABLE request_search USING fts5 (text, tokenize = 'trigram');"
        "CREATE TABLE work_copy AS SELECT id AS request_id, 'SR-' || strftime('%%Y%%m%%d', "
        "arrived, 'localtime') || '-' || printf('%%04d', row_number() OVER (PARTITION BY "
        "date(arrived, 'localtime') ORDER BY arrived, id)) AS reference, arrived, "
        "edt_Phone AS phone_key, lower(edt_EMail) AS mail_key, edt_Company AS company_key "
        "FROM (SELECT *, coalesce(sent, read_at) AS arrived FROM mail WHERE kind = 0);"
        "CREATE UNIQUE INDEX work_copy_by_reference ON work_copy (reference);"
        "CREATE INDEX work_copy_by_phone ON work_copy (phone_key);"
        "CREATE INDEX work_copy_by_mail ON work_copy (mail_key);"
        "CREATE INDEX work_copy_by_company ON work_copy (company_key);"
        "CREATE INDEX work_copy_waiting ON work_copy (arrived);"
        "INSERT INTO request_search (rowid, text) SELECT mail.id, %s FROM mail JOIN work_copy "
        "ON work_copy.request_id = mail.id;"
        % searched.replace("new.reference", "work_copy.reference"))
    a, b = paired(rounds, upgrade, copied(same))
    rows.row("open to upgraded (vs. the same rows and index by the shell)",
             median(r.upgrade_ms for r in a), median(r.wall_ms for r in b), "ms",
             note="the floor of this work: its SQL, without the program around it")
    return rows.rows


def bench_desk(table, args, work):
    driver = os.path.join(args.build, "bin/bench-desk")
    desk = os.path.join(args.build, "bin/sample-request-desk")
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

    report = os.path.join(work, "desk-paint")
    hook = os.path.join(args.build, "bench/libbench-paint-hook.so")

    def opening():
        if os.path.exists(report):
            os.remove(report)
        result = run([desk], env=dict(env, LD_PRELOAD=hook, BENCH_PAINT_REPORT=report),
                     quiet=True)
        with open(report) as lines:
            result.paint_ms = (int(lines.read().split()[0]) - result.started_ns) / 1e6
        return result

    a, b = paired(args.pairs, opening, lambda: run(shell))
    table.section("Desk: the requests page over an archive of %d requests, 30 %% of them worked "
                  "on" % DESK_REQUESTS,
                  "the sqlite3 shell printing the same columns of the same archive, newest first, "
                  "each request's follow-up row beside it")
    table.row("exec to first complete paint with rows", median(r.paint_ms for r in a),
              median(r.wall_ms for r in b), "ms", 1.0,
              note="peak RSS %.0f MB" % (median(r.rss_kib for r in a) / 1024))
    shell_ms = median(r.wall_ms for r in b)
    searches = (("a word naming one customer (buyer4242)", "buyer4242", 0.1),
                ("a word in every request (星河电子)", "星河电子", 0.1),
                ("a word of two characters (河北)", "河北", None))
    for label, text, target in searches:
        results = [run([driver, "search", archive, text], env=env, quiet=True).stdout.split()
                   for _ in range(args.pairs)]
        table.row("keystroke to filtered view: " + label, median(float(r[0]) for r in results),
                  shell_ms, "ms", target,
                  note="the 150 ms typing pause not counted; %s shown after %.0f ms"
                  % (results[0][1], median(float(r[2]) for r in results)))

    # The filters of the maker's work, each against the shell printing every request it keeps.
    overdue_before = (datetime.datetime.now(datetime.timezone.utc)
                      - datetime.timedelta(hours=24)).strftime("%Y-%m-%dT%H:%M:%SZ")
    for part, label, condition in DESK_FILTERS:
        if "%s" in condition:
            condition %= overdue_before
        listing = desk_listing(archive, "kind = 0 AND id IN (SELECT request_id FROM "
                               "request_work WHERE %s)" % condition)
        a, b = paired(args.pairs,
                      lambda: run([driver, "filter", archive, part], env=env, quiet=True),
                      lambda: run(listing))
        results = [r.stdout.split() for r in a]
        table.row("filter set to filtered view: " + label,
                  median(float(r[0]) for r in results), median(r.wall_ms for r in b), "ms", 0.1,
                  note="%s shown after %.0f ms" % (results[0][1],
                                                   median(float(r[2]) for r in results)))
    # A state changed from the table's key to the row repainted (<= 16 ms) waits for the
    # table's keys: `bench-desk state-key` says so until then.
    table.rows.extend(upgraded)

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

    def rows(indexed):
        for part, label, condition in parts:
            shell = statistics_counts(archive, condition, overdue_before)
            a, b = paired(args.pairs,
                          lambda: run([statistics, archive, part], env=env, quiet=True),
                          lambda: run(shell, env=env, quiet=True))
            results = [r.stdout.split() for r in a]
            ms = median(float(r[0]) for r in results)
            table.row("filter set to charts counted, one drawn: %s%s"
                      % (label, ", indexed" if indexed else ""), ms,
                      median(r.wall_ms for r in b), "ms", 1.0,
                      note="%s requests; %s" % (results[0][1],
                                                "within 100 ms" if ms <= 100 else "OVER 100 ms"))

    rows(False)
    # The fields the charts count lie beyond the first page of a request's row, with its mail:
    # every row's pages are read. An index holding them (not in the archive's schema yet) is a
    # tenth of the table; the shell's queries use it as well.
    run(["sqlite3", archive, "CREATE INDEX mail_statistics ON mail "
         "(kind, sent, cbb_Model, cbb_Region1, cbb_Purpose, cbb_Person)"], quiet=True)
    rows(True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the Release build folder")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--pairs", type=int, default=11, help="pairs per row (at least 7)")
    parser.add_argument("--only", choices=("delivery", "startup", "growth", "collect", "mailbox",
                                           "desk", "statistics"),
                        action="append", help="run only these parts (repeatable)")
    args = parser.parse_args()
    args.pairs = max(args.pairs, 7)
    parts = args.only or ["delivery", "startup", "growth", "collect", "mailbox", "desk",
                          "statistics"]

    table = Table()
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
        if "mailbox" in parts:
            bench_mailbox(table, args, work)
        if "desk" in parts:
            bench_desk(table, args, work)
        if "statistics" in parts:
            bench_statistics(table, args, work)
    load_after = os.getloadavg()

    print("sample-request benchmark, %s, %s, %d CPUs, %d pairs per row, medians"
          % (datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), platform.machine(),
             os.cpu_count(), args.pairs))
    print("load average %.2f before, %.2f after (more than the CPUs means noisy figures)\n"
          % (load_before[0], load_after[0]))
    table.print()


if __name__ == "__main__":
    main()
