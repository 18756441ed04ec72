"""The floor of a first reading: every mail of one IMAP folder fetched over implicit TLS by
Python's imaplib, the simplest client that can, in UID ranges of 1000 as the collect tool's
batches, the bodies counted and dropped. No parsing, no storing: what the transfer alone costs.

    imap_floor.py HOST PORT CAFILE USER FOLDER   (the password in IMAP_FLOOR_PASSWORD)
"""
import imaplib
import os
import ssl
import sys

BATCH = 1000


def main():
    host, port, ca_file, user, folder = sys.argv[1:6]
    context = ssl.create_default_context(cafile=ca_file)
    with imaplib.IMAP4_SSL(host, int(port), ssl_context=context) as imap:
        imap.login(user, os.environ["IMAP_FLOOR_PASSWORD"])
        status, data = imap.select(folder, readonly=True)
        if status != "OK":
            sys.exit("imap_floor: cannot select %s" % folder)
        status, data = imap.uid("SEARCH", "ALL")
        uids = [int(uid) for uid in data[0].split()]
        count = size = 0
        for first in range(0, len(uids), BATCH):
            chunk = uids[first:first + BATCH]
            status, data = imap.uid("FETCH", "%d:%d" % (chunk[0], chunk[-1]), "(BODY.PEEK[])")
            for part in data:
                if isinstance(part, tuple):
                    count += 1
                    size += len(part[1])
        print(count, size)


if __name__ == "__main__":
    main()
