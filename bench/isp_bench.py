"""Runs isp-ivr-quellbrook many times on one reference call and reports time
and memory beside the floor (orvane-player -v) and the same service requests
made by a minimal libcurl client.

Started by bench/isp-bench.sh, which builds the programs.
"""
import json
import os

from bench_common import (Service, check_bound, check_output, ivr_bench_options, measure, measure_requests,
                          report_ratio, write_agi_input)

ENVIRONMENT = [
    ("agi_request", "isp-ivr-quellbrook"), ("agi_channel", "SIP/1"), ("agi_language", "pt_BR"),
    ("agi_type", "SIP"), ("agi_uniqueid", "1.2"), ("agi_version", "23.4.1"),
    ("agi_callerid", "5511999990000"), ("agi_calleridname", "Ana"),
]

# A customer found by phone; with no contract the call is forwarded.
CLIENT = {"id": "c1", "name": "Ana", "document": "12345678901", "marks": {"segment": "gold"}}

EVENT = {"callerId": "5511999990000", "channel": "SIP/1", "destination": "main", "eventModule": "plugin",
         "eventType": "authenticated", "linkedId": "1.2", "source": "5511999990000", "uniqueId": "1.2"}
INTEGRATION = {"data": "12345678901", "event": "forward", "module": "ivr.dorvik", "source": "5511999990000",
               "uniqueId": "1.2"}


# The customer found by phone, with a member the IVR never reads of two
# million zeros (4 MB, within the 4 MiB bound of a reply).
AMPLIFIED = ('{"id":"c1","name":"Ana","document":"12345678901","unused":[' + ",".join(["0"] * 2000000)
             + "]}").encode()

# What the phone lookup answers.
lookup = {"reply": CLIENT}


def reply_for(path):
    if path == "/service/v1/ready":
        return 200, {"state": "ready"}
    if path.startswith("/service/v1/isp/ixc/7/phone/"):
        return 200, lookup["reply"]
    return 200, {}


# The requests of the reference call, in order.
def call_requests(base):
    event = "POST %s/service/v1/logger %s" % (base, json.dumps(EVENT))
    integration = "POST %s/service/v1/integration/log %s" % (base, json.dumps(INTEGRATION))
    lines = ["GET %s/service/v1/ready" % base, event, event,
             "GET %s/service/v1/isp/ixc/7/phone/5511999990000" % base, integration, event, integration]
    return "\n".join(lines) + "\n"


def main():
    options = ivr_bench_options()

    service = Service(reply_for)
    with open(os.path.join(options.work, "ivr.json"), "w") as handle:
        json.dump({"orvane": service.base_url, "token": "tk", "defaultContext": "isp",
                   "plugin": {"driver": "ixc", "id": "7"}}, handle)
    # The same program ending at its endpoint check: no request, libcurl is
    # never loaded. Shows what loading libcurl adds to a call.
    with open(os.path.join(options.work, "bare.json"), "w") as handle:
        json.dump({"orvane": service.base_url, "token": "tk", "defaultContext": "isp"}, handle)
    stdin_path = os.path.join(options.work, "agi-input.txt")
    write_agi_input(stdin_path, ENVIRONMENT, "200 result=0", 500)
    requests_path = os.path.join(options.work, "requests.txt")
    with open(requests_path, "w") as handle:
        handle.write(call_requests(service.base_url))

    ivr = [os.path.abspath(options.ivr), "5000", "ivr.json"]
    check_output(ivr, stdin_path, options.work, ["EXEC Goto isp,50006,1", "client located by phone"])
    service.count = 0
    check_output(ivr, stdin_path, options.work, [])
    if service.count != 7:
        raise SystemExit("the reference call made %d requests, not 7" % service.count)

    print("isp-ivr-quellbrook, %d calls per case" % options.runs)
    floor, _ = measure("floor (orvane-player -v)", [os.path.abspath(options.player), "-v"], stdin_path,
                       options.work, options.runs)
    requests = measure_requests("same 7 requests, minimal libcurl client", options.curl, requests_path,
                                stdin_path, options.work, options.runs)
    measure("call ending before any request", ivr[:2] + ["bare.json"], stdin_path, options.work, options.runs)
    call, peak = measure("call identified by phone, forwarded", ivr, stdin_path, options.work, options.runs)
    report_ratio(call, floor, requests, peak)
    lookup["reply"] = AMPLIFIED
    check_bound("phone lookup with 2,000,000 unused zeros", ivr, stdin_path, options.work, peak_target_mb=64)
    service.shutdown()


if __name__ == "__main__":
    main()
