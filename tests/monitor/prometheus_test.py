#!/usr/bin/python3
"""Debian's Prometheus scrapes printset monitor over 200 virtual printers on
loopback, and the printers' states are read back through Prometheus's
query API; promtool checks the exposition, the example alert rules and the
scrape configuration of contrib/prometheus.

prometheus_test.py PRINTSET PRINTSET_PRINTER SOURCE_DIR
"""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import urllib.request

PRINTSET = PRINTER = SOURCE = ""
LIMIT = 120  # seconds for anything awaited; CI machines are busy
PRINTERS = 200
# Every tenth printer in a state of its own; the rest ready.
STATES = ["paper-near-end", "paper-end", "cover-open", "offline", "silent"]


def state_of(i):
    return STATES[(i // 10) % len(STATES)] if i % 10 == 3 else "online"


def wait_for(condition, what):
    end = time.monotonic() + LIMIT
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("waited %d s for %s" % (LIMIT, what))
        time.sleep(0.2)


def free_port():
    """A port of loopback nobody listens on now, for a program that cannot
    take port 0 and say which it got."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(url):
    with urllib.request.urlopen(url, timeout=30) as r:
        return r.read().decode()


class Lines:
    """A process's output read on a thread of its own, so that a full pipe
    never holds it up."""

    def __init__(self, proc):
        self.text = ""
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, args=(proc.stdout,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in iter(stream.readline, ""):
            with self.lock:
                self.text += line

    def now(self):
        with self.lock:
            return self.text


class PrometheusScrape(unittest.TestCase):
    def setUp(self):
        if not shutil.which("prometheus") or not shutil.which("promtool"):
            self.skipTest("Debian's prometheus is not installed")
        self.dir = tempfile.mkdtemp(prefix="printset-prometheus-")
        self.procs = []

    def tearDown(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, args, **kw):
        p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, cwd=self.dir, **kw)
        self.procs.append(p)
        return p

    def query(self, prometheus, expr):
        url = "http://127.0.0.1:%d/api/v1/query?%s" % (prometheus, urllib.parse.urlencode({"query": expr}))
        answer = json.loads(get(url))
        self.assertEqual(answer["status"], "success", answer)
        return {r["metric"].get("printer", ""): float(r["value"][1]) for r in answer["data"]["result"]}

    def test_prometheus_reads_every_printer_as_it_is(self):
        listen = []
        for _ in range(PRINTERS):
            listen += ["--listen", "127.0.0.1:0"]
        printer = subprocess.Popen([PRINTER, "--headless"] + listen, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, cwd=self.dir)
        self.procs.append(printer)
        log = Lines(printer)
        ports = wait_for(lambda: (lambda p: p if len(p) >= PRINTERS else None)(
            re.findall(r"(?m)^listening on 127\.0\.0\.1:(\d+)$", log.now())), "the printers to listen")
        names = ["till-%03d" % i for i in range(PRINTERS)]
        changes = 0
        for i, port in enumerate(ports):
            if state_of(i) != "online":
                printer.stdin.write("127.0.0.1:%s state %s\n" % (port, state_of(i)))
                changes += 1
        printer.stdin.flush()
        wait_for(lambda: log.now().count("== state: ") >= changes, "the printers' states")
        with open(os.path.join(self.dir, "tills.txt"), "w") as f:
            for name, port in zip(names, ports):
                f.write("%s 127.0.0.1:%s\n" % (name, port))

        monitor = self.start([PRINTSET, "monitor", "--inventory", "tills.txt", "--listen", "127.0.0.1:0",
                              "--interval", "2", "--answer-timeout", "500", "--parallel", "32", "--no-state"])
        mlog = Lines(monitor)
        port = int(wait_for(lambda: re.search(r"serving http://127\.0\.0\.1:(\d+)/metrics", mlog.now()),
                            "the monitor to serve").group(1))
        wait_for(lambda: "every printer asked once" in mlog.now(), "the first round")

        # promtool takes the exposition as Prometheus would.
        with open(os.path.join(self.dir, "metrics.txt"), "w") as f:
            f.write(get("http://127.0.0.1:%d/metrics" % port))
        check = subprocess.run("promtool check metrics < metrics.txt", shell=True, cwd=self.dir,
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

        web = free_port()
        with open(os.path.join(self.dir, "prometheus.yml"), "w") as f:
            f.write("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                    "scrape_configs:\n  - job_name: printset\n    static_configs:\n"
                    "      - targets: ['127.0.0.1:%d']\n" % port)
        prometheus = self.start(["prometheus", "--config.file=prometheus.yml", "--storage.tsdb.path=data",
                                 "--web.listen-address=127.0.0.1:%d" % web])
        plog = Lines(prometheus)

        def scraped():
            if prometheus.poll() is not None:
                self.fail("prometheus ended:\n" + plog.now())
            try:
                return len(self.query(web, "printset_printer_polls_total")) == PRINTERS
            except OSError:  # not listening yet
                return False
        wait_for(scraped, "Prometheus's first scrape")

        up = self.query(web, "printset_printer_up")
        ready = self.query(web, "printset_printer_ready")
        for i, name in enumerate(names):
            state = state_of(i)
            with self.subTest(printer=name, state=state):
                self.assertEqual(up[name], 0.0 if state == "silent" else 1.0)
                if state != "silent":
                    self.assertEqual(ready[name], 1.0 if state == "online" else 0.0)
        # A printer out of paper or with its cover open is offline too.
        sets = {"paper-near-end": {"paper-near-end"}, "paper-end": {"paper-end"}, "cover-open": {"cover-open"},
                "offline": {"offline", "paper-end", "cover-open"}}
        for state, among in sets.items():
            got = self.query(web, 'printset_printer_condition{condition="%s"} == 1' % state)
            want = {n for i, n in enumerate(names) if state_of(i) in among}
            self.assertEqual(set(got), want, state)

        # A ready printer runs out of paper: Prometheus sees it within two
        # polls of the monitor.
        target = names[0]
        printer.stdin.write("127.0.0.1:%s state paper-end\n" % ports[0])
        printer.stdin.flush()
        wait_for(lambda: log.now().count("== state: ") > changes, "the switch")
        polls = self.query(web, 'printset_printer_polls_total{printer="%s"}' % target)[target]
        wait_for(lambda: self.query(web, 'printset_printer_condition{printer="%s",condition="paper-end"}' % target)
                 .get(target) == 1.0, "Prometheus to see the paper end")
        seen = self.query(web, 'printset_printer_polls_total{printer="%s"}' % target)[target]
        # The poll in flight at the switch may still have read the old state,
        # and Prometheus scrapes once more after the poll that saw it.
        self.assertLessEqual(seen - polls, 3, "polls between the switch and Prometheus seeing it")

    def test_the_example_rules_and_configuration_pass_promtool(self):
        contrib = os.path.join(SOURCE, "contrib", "prometheus")
        for args in (["check", "rules", os.path.join(contrib, "printset-alerts.yml")],
                     ["check", "config", os.path.join(contrib, "prometheus.yml")]):
            run = subprocess.run(["promtool"] + args, capture_output=True, text=True, cwd=contrib)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    PRINTSET, PRINTER, SOURCE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
