"""Runs isp-ivr-quellbrook many times on one reference call and reports time
and memory beside the floor (orvane-player -v) and the same service requests
made by a minimal libcurl client in one process.

Started by bench/isp-bench.sh, which builds the programs; this script serves
the service API itself on a loopback port.
"""
import argparse
import http.server
import json
import os
import subprocess
import threading

from player_bench import measure

ENVIRONMENT = [
    ("agi_request", "isp-ivr-quellbrook"), ("agi_channel", "SIP/1"), ("agi_language", "pt_BR"),
    ("agi_type", "SIP"), ("agi_uniqueid", "1.2"), ("agi_version", "23.4.1"),
    ("agi_callerid", "5511999990000"), ("agi_calleridname", "Ana"),
]

# A customer found by phone; with no contract the call is forwarded.
CLIENT = {"id": "c1", "name": "Ana", "document": "12345678901", "marks": {"segment": "gold"}}


class Service(http.server.BaseHTTPRequestHandler):
    def reply(self, status, body):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/service/v1/ready":
            self.reply(200, {"state": "ready"})
        elif self.path.startswith("/service/v1/isp/ixc/7/phone/"):
            self.reply(200, CLIENT)
        else:
            self.reply(404, {})

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.reply(200, {})

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ivr", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--requests", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=200)
    options = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base_url = "http://127.0.0.1:%d" % server.server_address[1]

    with open(os.path.join(options.work, "ivr.json"), "w") as handle:
        json.dump({"orvane": base_url, "token": "tk", "defaultContext": "isp",
                   "plugin": {"driver": "ixc", "id": "7"}}, handle)
    # The same program ending at its endpoint check: no request, libcurl is
    # never loaded. Shows what loading libcurl adds to a call.
    with open(os.path.join(options.work, "bare.json"), "w") as handle:
        json.dump({"orvane": base_url, "token": "tk", "defaultContext": "isp"}, handle)
    stdin_path = os.path.join(options.work, "agi-input.txt")
    with open(stdin_path, "w") as handle:
        for name, value in ENVIRONMENT:
            handle.write("%s: %s\n" % (name, value))
        handle.write("\n")
        handle.write("200 result=0\n" * 500)

    ivr = [os.path.abspath(options.ivr), "5000", "ivr.json"]
    output = subprocess.run(ivr, stdin=open(stdin_path, "rb"), capture_output=True, cwd=options.work,
                            check=True).stdout.decode()
    if "EXEC Goto isp,50006,1" not in output or "client located by phone" not in output:
        raise SystemExit("the reference call did not play as expected:\n" + output)

    print("isp-ivr-quellbrook, %d calls per case" % options.runs)
    floor, _ = measure("floor (orvane-player -v)", [os.path.abspath(options.player), "-v"], stdin_path,
                       options.work, options.runs)
    measure("call ending before any request", ivr[:2] + ["bare.json"], stdin_path, options.work, options.runs)
    call, peak = measure("call identified by phone, forwarded", ivr, stdin_path, options.work, options.runs)
    requests = float(subprocess.check_output([os.path.abspath(options.requests), base_url,
                                              str(options.runs)]).decode()) / 1000.0
    print("%-34s median %7.2f ms" % ("same 7 requests, libcurl in-process", requests * 1000))
    print("call / (floor + requests): %.2f (target at most 1.3)" % (call / (floor + requests)))
    print("peak RSS of a call: %.2f MB (target under 16 MB)" % (peak / 1024.0))
    server.shutdown()


if __name__ == "__main__":
    main()
