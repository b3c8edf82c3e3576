"""The name servers of silent-resolver.sh, on port 53 of the addresses given.

They take every query and never answer it, except those for the name
slow.test: each is answered after four seconds, an IPv4 query with 127.0.0.1
and any other with no address. Prints "ready" once they listen.

    python3 name-servers.py ADDRESS...
"""
import select
import socket
import struct
import sys
import threading
import time

SLOW_NAME = b"slow.test"
SLOW_SECONDS = 4
TYPE_A = 1


def question(query):
    """(name, type, end of the question) of a query; None if it holds none."""
    if len(query) < 12 or struct.unpack("!H", query[4:6])[0] != 1:
        return None
    labels = []
    at = 12
    while at < len(query) and query[at] != 0:
        length = query[at]
        labels.append(query[at + 1:at + 1 + length])
        at += 1 + length
    if at + 5 > len(query):
        return None
    qtype = struct.unpack("!H", query[at + 1:at + 3])[0]
    return b".".join(labels).lower(), qtype, at + 5


def answer(server, query, client, qtype, end):
    time.sleep(SLOW_SECONDS)
    count = 1 if qtype == TYPE_A else 0
    reply = query[0:2] + struct.pack("!HHHHH", 0x8180, 1, count, 0, 0) + query[12:end]
    if count:
        reply += struct.pack("!HHHIH", 0xC00C, TYPE_A, 1, 60, 4) + socket.inet_aton("127.0.0.1")
    server.sendto(reply, client)


def main():
    servers = []
    for address in sys.argv[1:]:
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind((address, 53))
        servers.append(udp)
    tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    tcp.bind(("0.0.0.0", 53))
    tcp.listen(16)
    print("ready", flush=True)
    while True:
        ready, _, _ = select.select(servers, [], [])
        for server in ready:
            query, client = server.recvfrom(4096)
            asked = question(query)
            if asked is not None and asked[0] == SLOW_NAME:
                threading.Thread(target=answer, args=(server, query, client, asked[1], asked[2]),
                                 daemon=True).start()


main()
