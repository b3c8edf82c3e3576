"""Runs orvane-player many times per case and reports time and memory.

Started by bench/player-bench.sh, which builds the program and starts the
throwaway database servers; this script serves the REST collection itself on
a loopback port.
"""
import argparse
import http.server
import json
import os

from bench_common import check_bound, check_output, measure, peak_rss, start_server, write_agi_input

ENVIRONMENT = [
    ("agi_request", "orvane-player"), ("agi_channel", "SIP/100-00000042"),
    ("agi_language", "pt_BR"), ("agi_type", "SIP"), ("agi_uniqueid", "1700000000.42"),
    ("agi_version", "18.20.0"), ("agi_callerid", "5511999990000"),
    ("agi_calleridname", "Ana"), ("agi_dnid", "4000"), ("agi_context", "from-pstn"),
    ("agi_extension", "s"), ("agi_priority", "1"), ("agi_threadid", "140000000000000"),
]

INVOICES = {"items": [{"id": i, "amount": 100 + i, "due": "2026-0%d-10" % i} for i in range(1, 6)]}

COMMON_HEAD = """
  <steps id="main">
    <step type="answer"/>
    <step type="set" variable="company">Orvane Telecom</step>
    <step type="set" variable="read">0</step>
    <step type="verbose">Call _${agi_uniqueid} from _${agi_callerid} to _${company}</step>
    <step type="playback" audio="welcome"/>
    <step type="speak" format="digit" variable="agi_callerid"/>
    %(data)s
    <step type="input" variable="choice" audio="main-menu" length="1" timeout="5"/>
    <step type="options">
      <options variable="choice">
        <option eq="1" action="redirect">invoices</option>
        <option eq="2" action="transfer">SIP/200</option>
        <option action="playback">invalid-option</option>
      </options>
    </step>
  </steps>
"""

COMMON_TAIL = """
  <steps id="goodbye">
    <step type="export" to="INVOICES_READ">_${read}</step>
    <step type="verbose">Read _${read} invoices for _${agi_callerid}</step>
    <step type="playback" audio="goodbye"/>
    <step type="hangup"/>
  </steps>
"""

DATA_STEPS = """
    <step type="query" data-source="crm" variable="client">
      select 'Ana' as name, 5 as open_invoices where '_${agi_callerid}' = '5511999990000'
    </step>
    <step type="verbose">Client _${client.name} with _${client.open_invoices} invoices</step>
    <step type="rest" data-source="api" variable="inv" url="/invoices.json"> </step>
    <step type="count" data-source="api" collection="_${inv.items}" variable="count"/>
"""

PLAIN_STEPS = """
    <step type="set" variable="clientname">Ana</step>
    <step type="verbose">Client _${clientname} with 5 invoices</step>
    <step type="set" variable="count">5</step>
    <step type="increment" variable="count"/>
"""

DATA_LOOP = """
  <steps id="invoices" loop="_${inv.items}" loop-variable="w" data-source="api"
         lessThan="_${invoices_loop_length}" failure="goodbye">
    <step type="set" variable="w">api</step>
    <step type="playback" audio="invoice"/>
    <step type="speak" format="number" variable="w" field="amount"/>
    <step type="verbose">Invoice _${w.id} due _${w.due}</step>
    <step type="increment" variable="read"/>
  </steps>
"""

PLAIN_LOOP = """
  <steps id="invoices" value="1" lessThan="6" variable="month" failure="goodbye">
    <step type="set" variable="amount">10_${month}</step>
    <step type="playback" audio="invoice"/>
    <step type="speak" format="number" variable="amount"/>
    <step type="verbose">Invoice _${month} due 2026-0_${month}-10</step>
    <step type="increment" variable="read"/>
  </steps>
"""


# What one call may cost whatever the service answers: a loop over a long
# collection, and replies within the 4 MiB bound made of small values.
LOOP_ITEMS = 8000
MAXIMUM_BODY = 4 * 1024 * 1024 - 64
MAXIMUM_VALUES = 150000  # the most values of a reply the player reads

COST_TEMPLATE = """<?xml version="1.0"?>
<orvane-agi>
<data-sources><data-source alias="api" type="rest" hostname="%(base)s"/></data-sources>
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/%(file)s"> </step>
  <step type="redirect">each</step>
</steps>
<steps id="each" loop="_${r.items}" loop-variable="w" data-source="api" lessThan="_${each_loop_length}"
       failure="done">
  <step type="set" variable="w">api</step>
</steps>
<steps id="done"><step type="verbose">Looped over _${each_loop_length}, last _${w.id}</step></steps>
</orvane-agi>
"""


def repeated(head, unit, tail):
    count = (MAXIMUM_BODY - len(head) - len(tail) + 1) // (len(unit) + 1)
    return head + ",".join([unit] * count) + tail


def cost_replies():
    """(name, file, body) of the replies whose cost the bench bounds."""
    items = [{"id": n, "amount": 100 + n, "due": "2026-01-10", "text": "bill %d" % n} for n in range(LOOP_ITEMS)]
    elements = (MAXIMUM_VALUES - 3) // 2
    within = '{"items":[' + ",".join(['{"x":0}'] * elements) + '],"s":"'
    within += "s" * (MAXIMUM_BODY - len(within) - 2) + '"}'
    return [
        ("loop of 8,000 items, one set step", "bills.json", json.dumps({"items": items})),
        ("4 MiB reply of small array elements", "zeros.json", repeated('{"items":[', "0", "]}")),
        ("4 MiB reply of nested small objects", "nested.json", repeated('{"items":[', '{"a":{"b":0}}', "]}")),
        ("4 MiB reply of as many values as read", "within.json", within),
    ]


def check_costs(player, work, stdin_path, base_url, www):
    print("costs of one call (a single run each)")
    for number, (name, file, body) in enumerate(cost_replies()):
        with open(os.path.join(www, file), "w") as handle:
            handle.write(body)
        template_name = "cost-%d.xml" % number
        with open(os.path.join(work, template_name), "w") as handle:
            handle.write(COST_TEMPLATE % {"base": base_url, "file": file})
        argv = [player, template_name]
        if number == 0:
            check_output(argv, stdin_path, work, ["Looped over 8000, last 7999"])
            check_bound(name, argv, stdin_path, work, cpu_target=3, peak_target_mb=64)
        else:
            check_bound(name, argv, stdin_path, work, peak_target_mb=64)


def read_settings(path):
    values = {}
    with open(path) as handle:
        for line in handle:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                values[key] = value
    return values


def template(with_data, settings, base_url):
    sources = ""
    if with_data:
        sources = (
            '<data-sources>'
            '<data-source alias="crm" type="database" driver="pgsql" hostname="%s" port="%s" '
            'username="%s" password="%s" database="%s"/>'
            '<data-source alias="api" type="rest" hostname="%s"/>'
            '</data-sources>'
        ) % (settings["pgsql.host"], settings["pgsql.port"], settings["pgsql.user"],
             settings["pgsql.password"], settings["pgsql.database"], base_url)
    head = COMMON_HEAD % {"data": DATA_STEPS if with_data else PLAIN_STEPS}
    loop = DATA_LOOP if with_data else PLAIN_LOOP
    return '<?xml version="1.0"?>\n<orvane-agi>\n<language value="pt_BR"/>\n%s%s%s%s</orvane-agi>\n' % (
        sources, head, loop, COMMON_TAIL)


def serve(directory):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=directory, **kwargs)

        def log_message(self, *args):
            pass

    return start_server(Handler)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--library-floor", required=True)
    parser.add_argument("--db-settings", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=200)
    options = parser.parse_args()

    player = os.path.abspath(options.player)
    settings = read_settings(options.db_settings)
    www = os.path.join(options.work, "www")
    os.makedirs(www, exist_ok=True)
    with open(os.path.join(www, "invoices.json"), "w") as handle:
        json.dump(INVOICES, handle)
    server, base_url = serve(www)

    with open(os.path.join(options.work, "reference.xml"), "w") as handle:
        handle.write(template(True, settings, base_url))
    with open(os.path.join(options.work, "plain.xml"), "w") as handle:
        handle.write(template(False, settings, base_url))
    stdin_path = os.path.join(options.work, "agi-input.txt")
    write_agi_input(stdin_path, ENVIRONMENT, "200 result=1", 2000)

    check_output([player, "reference.xml"], stdin_path, options.work,
               ["Client Ana with 5 invoices", "Invoice 5 due 2026-05-10", "Read 5 invoices"])
    check_output([player, "plain.xml"], stdin_path, options.work, ["Read 5 invoices"])

    print("orvane-player, %d calls per case" % options.runs)
    floor, _ = measure("floor (orvane-player -v)", [player, "-v"], stdin_path, options.work, options.runs)
    plain, plain_peak = measure("template without data steps", [player, "plain.xml"], stdin_path,
                                options.work, options.runs)
    full, full_peak = measure("reference call (SQL + REST loop)", [player, "reference.xml"], stdin_path,
                              options.work, options.runs)
    print("without data steps / floor: %.2f (target at most 1.5)" % (plain / floor))
    libraries = peak_rss([os.path.abspath(options.library_floor), "libcurl.so.4", "libpq.so.5"], stdin_path,
                         options.work)
    print("peak RSS of a call: %.2f MB (target under 16 MB; libcurl and libpq loaded alone: %.2f MB)"
          % (max(plain_peak, full_peak) / 1024.0, libraries / 1024.0))
    check_costs(player, options.work, stdin_path, base_url, www)
    server.shutdown()


if __name__ == "__main__":
    main()
