"""An FTP server for tests: serves one directory on 127.0.0.1.

usage: /usr/bin/python3 ftp_server.py PORT DIR USER PASSWORD

USER with PASSWORD may read and write DIR; an anonymous login may read it. As
other servers behave: a folder named "dos" lists in the DOS form, "nolinks" in the
Unix form without link counts, "unreadable" in no form; the users "passive",
"nodata" and "mlsd" (with PASSWORD) are refused PORT, PORT and PASV, and LIST.
"""
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class ListingForms(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        form = os.path.basename(basedir.rstrip("/"))
        for name, line in zip(listing, super().format_list(basedir, listing, ignore_err)):
            path = os.path.join(basedir, name)
            if form == "dos":
                size = "<DIR>" if os.path.isdir(path) else str(os.lstat(path).st_size)
                when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(os.lstat(path).st_mtime))
                line = ("%s  %14s %s\r\n" % (when, size, name)).encode("utf8")
            elif form == "nolinks":
                perms, _links, rest = line.decode("utf8").split(None, 2)
                line = ("%s %s" % (perms, rest)).encode("utf8")
            elif form == "unreadable":
                line = b"this line is in no listing form\r\n"
            yield line


class RefusingHandler(FTPHandler):
    REFUSALS = {"passive": {"PORT": "500 Active mode is off here."},
                "nodata": {"PORT": "500 Active mode is off here.", "PASV": "502 Passive mode is off too."},
                "mlsd": {"LIST": "502 Only MLSD here."}}

    def pre_process_command(self, line, cmd, arg):
        refusal = self.REFUSALS.get(self.username, {}).get(cmd)
        if refusal:
            return self.respond(refusal)
        return super().pre_process_command(line, cmd, arg)


def main():
    port = int(sys.argv[1])
    directory, user, password = sys.argv[2], sys.argv[3], sys.argv[4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, directory, perm="elradfmw")
    for refused in RefusingHandler.REFUSALS:
        authorizer.add_user(refused, password, directory, perm="elr")
    authorizer.add_anonymous(directory)
    handler = RefusingHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = ListingForms
    handler.banner = "test server ready"
    handler.auth_failed_timeout = 0.1  # a refused login is answered at once
    logging.basicConfig(level=logging.INFO, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", port), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
