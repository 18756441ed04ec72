#!/usr/bin/python3
"""The desk step's checks of what the desk wrote under Wine, read independently of the program:

    desk_checks.py test-mail READER MAIL SENDER RECIPIENT
        the test mail (tools/mail-sink/read_mail.py READER): marked as a test, from the sender
        to the recipient typed into the desk, its subject and body in the declared charset;
    desk_checks.py config-entry CONFIG DECLARATION ENTRY ORIGINAL
        config.xml still starts with DECLARATION, decodes strictly in the encoding it declares,
        keeps the comments of ORIGINAL (the UTF-8 file it was made from), and its model list
        (CBB_MODEL items) is ORIGINAL's with ENTRY added;
    desk_checks.py archive-count ARCHIVE
        the number of mails the archive (requests.sqlite) holds;
    desk_checks.py zip-carries ZIP FOLDER NAME...
        each NAME inside the zip is FOLDER's file byte for byte.

Each prints one line and exits 1 when the check fails.
"""

import json
import os
import re
import sqlite3
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile


def fail(text):
    print(text)
    sys.exit(1)


def test_mail(reader, path, sender, recipient):
    mail = json.loads(subprocess.run(["/usr/bin/python3", reader, path], check=True,
                                     capture_output=True).stdout)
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
        fail("Test mail not as the desk's account says: " + "; ".join(problems))
    print("Test mail %s: from %s to %s, subject “%s”, %s" % (
        os.path.basename(path), mail["from"], mail["to"], mail["subject"], mail["charset"]))


def models_and_comments(text):
    # ElementTree reads the text already decoded: a declaration would only confuse it.
    text = re.sub(r"^<\?xml[^>]*\?>", "", text)
    root = ElementTree.fromstring(text)
    return root.find(".//CBB_MODEL").get("items").split("|"), re.findall(r"<!--.*?-->", text, re.S)


def config_entry(path, declaration, entry, original):
    raw = open(path, "rb").read()
    if not raw.startswith(declaration.encode("ascii")):
        fail("config.xml no longer starts with %s: %r" % (declaration, raw[:60]))
    encoding = re.search(r'encoding="([^"]+)"', declaration).group(1)
    models, comments = models_and_comments(raw.decode(encoding, "strict"))
    before, before_comments = models_and_comments(open(original, encoding="utf-8").read())
    if models != before + [entry]:
        fail("The model list in config.xml is not the example's with %r added: ...%r" % (
            entry, models[-3:]))
    if comments != before_comments:
        fail("config.xml lost or changed its comments")
    print("config.xml: still %s (%d bytes, decodes strictly, %d comments kept), its %d models "
          "the example's and “%s”" % (encoding, len(raw), len(comments), len(models), entry))


def archive_count(path):
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as archive:
        print(archive.execute("SELECT count(*) FROM mail").fetchone()[0])


def zip_carries(path, folder, names):
    with zipfile.ZipFile(path) as archive:
        members = {os.path.basename(name): name for name in archive.namelist()}
        for name in names:
            if name not in members:
                fail("%s holds no %s" % (os.path.basename(path), name))
            if archive.read(members[name]) != open(os.path.join(folder, name), "rb").read():
                fail("%s in %s is not the deployment's" % (name, os.path.basename(path)))
    print("%s carries the deployment's %s byte for byte" % (os.path.basename(path),
                                                          ", ".join(names)))


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "test-mail":
        test_mail(*arguments)
    elif command == "config-entry":
        config_entry(*arguments)
    elif command == "archive-count":
        archive_count(*arguments)
    elif command == "zip-carries":
        zip_carries(arguments[0], arguments[1], arguments[2:])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main()
