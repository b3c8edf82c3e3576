"""Runs dorvik-ivr many times on one reference call and reports time and
memory beside the floor and a minimal libcurl client making the same
requests.

Started by bench/dorvik-bench.sh, which builds the programs; this script
serves the service's replies itself on a loopback port.
"""
import argparse
import http.server
import json
import os
import statistics
import subprocess
import threading
import time

ENVIRONMENT = [
    ("agi_request", "dorvik-ivr"), ("agi_channel", "SIP/100-00000042"),
    ("agi_language", "pt_BR"), ("agi_type", "SIP"), ("agi_uniqueid", "1700000000.42"),
    ("agi_version", "18.20.0"), ("agi_callerid", "5511999990000"),
    ("agi_calleridname", "Ana"), ("agi_dnid", "4000"), ("agi_context", "from-pstn"),
    ("agi_extension", "s"), ("agi_priority", "1"), ("agi_threadid", "140000000000000"),
]

CLIENT = {
    "localizado": 1, "classificacao": 2, "chaveBase": "b1",
    "contratos": [{"idContrato": 7, "numeroContrato": 9001, "enderecoNumero": "120",
                   "pausadoSemPendencia": 1}],
}

REPLIES = {
    "/service/v1/ready": (200, {"state": "ready"}),
    "/service/v1/add-on/dorvik/phone": (200, {"document": "12345678901"}),
    "/service/v1/add-on/dorvik/client": (200, CLIENT),
    "/service/v1/integration/log": (200, {}),
    "/service/v1/recall/meta/register": (202, {}),
    "/service/v1/recall/meta/search": (200, {}),
    "/service/v1/logger": (200, {}),
}

# The requests of the reference call, in order: service requests and events.
def call_requests(base):
    event = json.dumps({"eventModule": "ivr.dorvik", "callerId": "5511999990000", "channel": "SIP/100-00000042",
                        "destination": "main", "eventType": "found", "linkedId": "1700000000.42",
                        "source": "5511999990000", "uniqueId": "1700000000.42", "data1": "12345678901"})
    lines = [
        "GET %s/service/v1/ready" % base,
        "POST %s/service/v1/logger %s" % (base, event),
        "POST %s/service/v1/add-on/dorvik/phone %s" % (base, json.dumps({"number": "5511999990000"})),
        "POST %s/service/v1/add-on/dorvik/client %s" % (
            base, json.dumps({"document": "12345678901", "phone": "5511999990000"})),
        "POST %s/service/v1/integration/log %s" % (base, json.dumps({"data": "12345678901"})),
        "POST %s/service/v1/logger %s" % (base, event),
        "POST %s/service/v1/recall/meta/register %s" % (base, json.dumps({"document": "12345678901"})),
        "POST %s/service/v1/recall/meta/search %s" % (base, json.dumps({"document": "12345678901"})),
        "POST %s/service/v1/logger %s" % (base, event),
        "POST %s/service/v1/logger %s" % (base, event),
    ]
    return "\n".join(lines) + "\n"


class Handler(http.server.BaseHTTPRequestHandler):
    counts = {}

    def reply(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        status, body = REPLIES.get(self.path, (404, {}))
        Handler.counts[self.path] = Handler.counts.get(self.path, 0) + 1
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = reply
    do_POST = reply

    def log_message(self, *args):
        pass


def run_once(argv, stdin_path, cwd):
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        code = subprocess.call(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
        elapsed = time.perf_counter() - start
    if code != 0:
        raise SystemExit("%s ended with %d" % (" ".join(argv), code))
    return elapsed


def peak_rss(argv, stdin_path, cwd):
    # Through GNU time: a child forked from this (much larger) Python
    # process would report Python's own pages as its peak.
    report = os.path.join(cwd, "rss.txt")
    with open(stdin_path, "rb") as stdin:
        subprocess.check_call(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdin=stdin,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
    with open(report) as handle:
        return int(handle.read().split()[-1])  # kB


def measure(name, argv, stdin_path, cwd, runs):
    run_once(argv, stdin_path, cwd)  # warm the caches
    times = [run_once(argv, stdin_path, cwd) for _ in range(runs)]
    peak = max(peak_rss(argv, stdin_path, cwd) for _ in range(5))
    median = statistics.median(times)
    print("%-40s median %7.2f ms   peak RSS %6.2f MB" % (name, median * 1000, peak / 1024.0))
    return median, peak


def check_call(argv, stdin_path, cwd):
    with open(stdin_path, "rb") as stdin:
        output = subprocess.run(argv, stdin=stdin, capture_output=True, cwd=cwd, check=True).stdout.decode()
    for text in ("Cliente 12345678901 identificado pelo telefone", "EXEC Goto dorvik-ctx,2000,1"):
        if text not in output:
            raise SystemExit("the reference call did not play as expected: %r missing" % text)
    if "Failure" in output or "Falha" in output:
        line = next(l for l in output.splitlines() if "Failure" in l or "Falha" in l)
        raise SystemExit("the reference call failed: %s" % line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ivr", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--curl", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=200)
    options = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    with open(os.path.join(options.work, "ivr.json"), "w") as handle:
        json.dump({"orvane": base, "key": "k1", "token": "t1", "defaultContext": "dorvik-ctx",
                   "profile": {"route": [{"destinations": {"sac_geral": "2000"}}]}}, handle)
    stdin_path = os.path.join(options.work, "agi-input.txt")
    with open(stdin_path, "w") as handle:
        for name, value in ENVIRONMENT:
            handle.write("%s: %s\n" % (name, value))
        handle.write("\n")
        handle.write("200 result=1\n" * 2000)  # one reply per command, more than a call sends
    requests_path = os.path.join(options.work, "requests.txt")
    with open(requests_path, "w") as handle:
        handle.write(call_requests(base))

    ivr = [os.path.abspath(options.ivr), "ivr.json"]
    check_call(ivr, stdin_path, options.work)
    Handler.counts.clear()
    run_once(ivr, stdin_path, options.work)
    sent = sum(Handler.counts.values())
    if sent != 10:
        raise SystemExit("the reference call made %d requests, not 10" % sent)

    print("dorvik-ivr, %d calls per case" % options.runs)
    floor, _ = measure("floor (orvane-player -v)", [os.path.abspath(options.player), "-v"], stdin_path,
                       options.work, options.runs)
    requests, _ = measure("same 10 requests, minimal libcurl client", [os.path.abspath(options.curl),
                                                                      requests_path],
                          stdin_path, options.work, options.runs)
    call, peak = measure("call identified by phone and forwarded", ivr, stdin_path, options.work, options.runs)
    print("call / (floor + requests): %.2f (target at most 1.3)" % (call / (floor + requests)))
    print("peak RSS of a call: %.2f MB (target under 16 MB)" % (peak / 1024.0))
    server.shutdown()


if __name__ == "__main__":
    main()
