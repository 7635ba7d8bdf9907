"""An SMTP server for tests: stores each message it accepts in a directory.

usage: /usr/bin/python3 smtp_sink.py PORT DIR

For message N it writes DIR/msgNNN.env (the sender, then one recipient a line),
DIR/msgNNN.txt (the message as Python's mail parser reads it) and last
DIR/msgNNN.eml (the message as received, dot-stuffing undone), so a test that
sees the .eml file sees all three. Recipients are refused by their local part:
"nobody" at RCPT, "data-busy" at DATA, "dot-busy" after the final dot.
"""
import asyncio
import os
import sys
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP


def addressed(envelope, local_part):
    return any(r.startswith(local_part + "@") for r in envelope.rcpt_tos)


def parsed(content):
    message = BytesParser(policy=policy.default).parsebytes(content)
    longest = max(len(line) for line in content.split(b"\r\n"))
    return "lines within 998: %s\ndefects: %d\nsubject: %s\ncharset: %s\nmessage-id on: %s\n\n%s" % (
        longest <= 998, len(message.defects), message["subject"], message.get_content_charset(),
        message["message-id"].rpartition("@")[2], message.get_content().replace("\r\n", "\n"))


class Sink:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("nobody@"):
            return "550 5.1.1 <%s>: no such user here" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if addressed(envelope, "dot-busy"):
            return "452 4.3.1 queue full <try later>"
        self.count += 1
        base = os.path.join(self.directory, "msg%03d" % self.count)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "".join(r + "\n" for r in envelope.rcpt_tos))
        with open(base + ".txt", "w", encoding="utf-8") as f:
            f.write(parsed(envelope.original_content))
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 Message accepted for delivery"


class BusySMTP(SMTP):
    async def smtp_DATA(self, arg):
        if addressed(self.envelope, "data-busy"):
            return await self.push("451 4.3.0 not now & not here")
        return await super().smtp_DATA(arg)


def main():
    port = int(sys.argv[1])
    sink = Sink(sys.argv[2])
    loop = asyncio.new_event_loop()
    # A fixed host name: the default one would be looked up in the name service.
    server = loop.run_until_complete(
        loop.create_server(lambda: BusySMTP(sink, hostname="sink.test"), "127.0.0.1", port))
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
