"""What every benchmark here shares: the AGI input of a call, a loopback
stand-in of the service API, running a program many times on that input
and reading its wall time and peak resident memory.
"""
import argparse
import http.server
import json
import os
import statistics
import subprocess
import threading
import time


def ivr_bench_options():
    """The options of an IVR benchmark: the IVR and the floor program, the
    minimal libcurl client, the work directory and the runs per case."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--ivr", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--curl", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=200)
    return parser.parse_args()


def write_agi_input(path, environment, reply, count):
    """The AGI environment block, then `count` copies of one reply line:
    more replies than a call sends."""
    with open(path, "w") as handle:
        for name, value in environment:
            handle.write("%s: %s\n" % (name, value))
        handle.write("\n")
        handle.write((reply + "\n") * count)


def start_server(handler):
    """Serves `handler` on a loopback port in a background thread; returns
    the server and its base URL."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d" % server.server_address[1]


class Service:
    """The service API stand-in: `reply_for(path)` gives (status, JSON body)
    for every request, GET or POST (a body given as bytes is sent as it
    is); counts the requests it answered."""

    def __init__(self, reply_for):
        self.count = 0
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def reply(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                status, body = reply_for(self.path)
                service.count += 1
                data = body if isinstance(body, bytes) else json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = reply
            do_POST = reply

            def log_message(self, *args):
                pass

        self.server, self.base_url = start_server(Handler)

    def shutdown(self):
        self.server.shutdown()


def run_once(argv, stdin_path, cwd):
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        code = subprocess.call(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
        elapsed = time.perf_counter() - start
    if code != 0:
        raise SystemExit("%s ended with %d" % (" ".join(argv), code))
    return elapsed


def usage(argv, stdin_path, cwd):
    """CPU time (s, user and system) and peak RSS (kB) of one whole run.
    Measured through GNU time: a child forked from this (much larger)
    Python process would report Python's own pages as its peak."""
    report = os.path.join(cwd, "rss.txt")
    with open(stdin_path, "rb") as stdin:
        subprocess.check_call(["/usr/bin/time", "-f", "%U %S %M", "-o", report] + argv, stdin=stdin,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
    with open(report) as handle:
        user, system, peak = handle.read().split()[-3:]
    return float(user) + float(system), int(peak)


def peak_rss(argv, stdin_path, cwd):
    return usage(argv, stdin_path, cwd)[1]  # kB


def check_bound(name, argv, stdin_path, cwd, cpu_target=None, peak_target_mb=None):
    """One run's CPU time and peak RSS against their targets; stops the
    benchmark when a figure is beyond its target."""
    cpu, peak = usage(argv, stdin_path, cwd)
    print("%-42s CPU %6.2f s%s   peak RSS %6.2f MB%s" % (
        name, cpu, " (target under %g s)" % cpu_target if cpu_target else "", peak / 1024.0,
        " (target under %d MB)" % peak_target_mb if peak_target_mb else ""))
    if (cpu_target and cpu >= cpu_target) or (peak_target_mb and peak >= peak_target_mb * 1024):
        raise SystemExit("%s is beyond its target" % name)


def measure(name, argv, stdin_path, cwd, runs):
    """Median wall time (s) of `runs` whole runs and peak RSS (kB) of five."""
    run_once(argv, stdin_path, cwd)  # warm the caches
    times = [run_once(argv, stdin_path, cwd) for _ in range(runs)]
    peak = max(peak_rss(argv, stdin_path, cwd) for _ in range(5))
    median = statistics.median(times)
    print("%-42s median %7.2f ms   peak RSS %6.2f MB" % (name, median * 1000, peak / 1024.0))
    return median, peak


def measure_requests(name, client, requests_path, stdin_path, cwd, runs):
    """The minimal libcurl client as a whole process per run, as the IVR
    pays it (process start, library load, requests); then, for information,
    the median time of the requests alone inside the client."""
    argv = [os.path.abspath(client), requests_path]
    median, _ = measure(name, argv, stdin_path, cwd, runs)
    inside = [float(subprocess.check_output(argv, cwd=cwd).decode()) for _ in range(min(runs, 20))]
    print("%-42s median %7.2f ms   (information)" % ("  of it, the requests inside the client", statistics.median(inside)))
    return median


def check_output(argv, stdin_path, cwd, expected, failures=("Failure",)):
    """Runs one call and stops the benchmark unless its output holds every
    expected text and none of the failure texts."""
    with open(stdin_path, "rb") as stdin:
        output = subprocess.run(argv, stdin=stdin, capture_output=True, cwd=cwd, check=True).stdout.decode()
    for text in expected:
        if text not in output:
            raise SystemExit("the reference call did not play as expected: %r missing\n%s" % (text, output))
    for line in output.splitlines():
        if any(failure in line for failure in failures):
            raise SystemExit("the reference call failed: %s" % line)


def report_ratio(call, floor, requests, peak):
    print("call / (floor + requests): %.2f (target at most 1.3)" % (call / (floor + requests)))
    print("peak RSS of a call: %.2f MB (target under 16 MB)" % (peak / 1024.0))
