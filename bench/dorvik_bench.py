"""Runs dorvik-ivr many times on one reference call and reports time and
memory beside the floor and a minimal libcurl client making the same
requests.

Started by bench/dorvik-bench.sh, which builds the programs.
"""
import json
import os

from bench_common import (Service, check_output, ivr_bench_options, measure, measure_requests, report_ratio,
                          write_agi_input)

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


def main():
    options = ivr_bench_options()

    service = Service(lambda path: REPLIES.get(path, (404, {})))
    base = service.base_url
    with open(os.path.join(options.work, "ivr.json"), "w") as handle:
        json.dump({"orvane": base, "key": "k1", "token": "t1", "defaultContext": "dorvik-ctx",
                   "profile": {"route": [{"destinations": {"sac_geral": "2000"}}]}}, handle)
    stdin_path = os.path.join(options.work, "agi-input.txt")
    write_agi_input(stdin_path, ENVIRONMENT, "200 result=1", 2000)
    requests_path = os.path.join(options.work, "requests.txt")
    with open(requests_path, "w") as handle:
        handle.write(call_requests(base))

    ivr = [os.path.abspath(options.ivr), "ivr.json"]
    check_output(ivr, stdin_path, options.work,
                 ["Cliente 12345678901 identificado pelo telefone", "EXEC Goto dorvik-ctx,2000,1"],
                 failures=("Failure", "Falha"))
    service.count = 0
    check_output(ivr, stdin_path, options.work, [])
    if service.count != 10:
        raise SystemExit("the reference call made %d requests, not 10" % service.count)

    print("dorvik-ivr, %d calls per case" % options.runs)
    floor, _ = measure("floor (orvane-player -v)", [os.path.abspath(options.player), "-v"], stdin_path,
                       options.work, options.runs)
    requests = measure_requests("same 10 requests, minimal libcurl client", options.curl, requests_path,
                                stdin_path, options.work, options.runs)
    call, peak = measure("call identified by phone and forwarded", ivr, stdin_path, options.work, options.runs)
    report_ratio(call, floor, requests, peak)
    service.shutdown()


if __name__ == "__main__":
    main()
