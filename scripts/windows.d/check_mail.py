#!/usr/bin/env python3
"""check_mail.py READER MAIL COMPANY PROPOSER MEMO: reads a request mail that the program sent
under Wine (with tools/mail-sink/read_mail.py) and checks its subject, body and charset against
what was typed."""
import json, subprocess, sys
reader, path, company, proposer, memo = sys.argv[1:]
mail = json.loads(subprocess.run(["/usr/bin/python3", reader, path], check=True,
                                 capture_output=True).stdout)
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
print("Subject: %s" % mail["subject"])
print("Charset: %s, %d lines of body" % (mail["charset"], body.count("\r\n")))
for line in body.split("\r\n")[:4]:
    print("  | " + line)
if problems:
    print("Mail not as typed: " + "; ".join(problems))
    sys.exit(1)
print("Body and subject intact, charset as declared.")
