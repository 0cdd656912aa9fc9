#!/usr/bin/python3
"""ansible-playbook runs contrib/ansible's playbooks and module against
printers on loopback: recording listeners that keep every byte, and virtual
printers that answer status and identity queries.

playbook_test.py PRINTSET PRINTSET_PRINTER SOURCE_DIR
"""

import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PRINTSET = PRINTER = SOURCE = ""
LIMIT = 120  # seconds for anything awaited; CI machines are busy
QUERY = bytes.fromhex("10 04 01")  # what printset asks after a line it confirms
READY = b"\x12"  # a printer's answer: online, nothing amiss
# apply asks each printer who it is before anything else: GS I 1, GS I 2, ...
WHO = bytes.fromhex("1D 49 01 1D 49 02")


def answers(received, new, serial):
    """The answers to the real-time status queries (DLE EOT n) and identity
    queries (GS I n) that end within the last `new` bytes received."""
    out = b""
    for end in range(max(len(received) - new, 0) + 3, len(received) + 1):
        query, n = received[end - 3:end - 1], received[end - 1]
        if query == b"\x10\x04":
            out += READY
        elif query == b"\x1d\x49":
            if n < 0x41:
                out += bytes([0x20 + n])
            else:
                out += b"_" + (serial.encode() if n == 0x44 else b"REC") + b"\x00"
    return out


def asks_who(job):
    """The job is apply's identity question: GS I queries, 1 and 2 first."""
    return job.startswith(WHO) and len(job) % 3 == 0 and all(
        job[i:i + 2] == b"\x1d\x49" for i in range(0, len(job), 3))


def wait_for(condition, what):
    end = time.monotonic() + LIMIT
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("waited %d s for %s" % (LIMIT, what))
        time.sleep(0.02)


class Recorder:
    """A TCP listener on 127.0.0.1 that keeps what each connection sent.
    Connections are read one after the other, each to its end."""

    SENTINEL = b"\xffsentinel\xff"

    def __init__(self, reset_after=None):
        """reset_after: reset each connection that is not the identity
        question once it has read so many bytes, as a printer that restarts."""
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.serial = "REC%d" % self.port
        self.reset_after = reset_after
        self.connections = []
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            chunks = []
            with conn:
                while True:
                    received = b"".join(chunks)
                    data = conn.recv(max(self.reset_after - len(received), 1) if self._resets(received) else 65536)
                    if not data:
                        break
                    chunks.append(data)
                    received += data
                    if self._resets(received) and len(received) >= self.reset_after:
                        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        break
                    # A printer answers a query once it has read everything before it.
                    conn.sendall(answers(received, len(data), self.serial))
            with self.lock:
                self.connections.append(b"".join(chunks))

    def _resets(self, received):
        # Neither the identity question nor settle()'s own connection.
        return self.reset_after is not None and not received.startswith((WHO[:3], self.SENTINEL[:1]))

    def received(self):
        with self.lock:
            return [c for c in self.connections if c != self.SENTINEL]

    def settle(self):
        """Everything that reached the listener before now has been read:
        a connection of our own is accepted after those before it."""
        with self.lock:
            seen = self.connections.count(self.SENTINEL)
        with socket.create_connection(("127.0.0.1", self.port)) as s:
            s.sendall(self.SENTINEL)
        wait_for(lambda: self.connections.count(self.SENTINEL) > seen, "the listener to read its connections")

    def close(self):
        self.sock.close()


class VirtualPrinter:
    """printset-printer on 127.0.0.1, its command log read as it comes;
    with count, one process that is so many printers."""

    made = 0

    def __init__(self, *options, count=1):
        # One listener answers the same serial in every process: each a
        # serial of its own, as printers have. Several tell theirs apart.
        VirtualPrinter.made += 1
        if count == 1 and "--serial" not in options:
            options += ("--serial", "VPT%d" % VirtualPrinter.made)
        self.proc = subprocess.Popen([PRINTER, "--headless", *["--listen", "127.0.0.1:0"] * count, *options],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        self.count = count
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: len(self._addresses()) == count, "printset-printer to listen")
        self.targets = self._addresses()
        self.target = self.targets[0]

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def _addresses(self):
        with self.lock:
            return [m.group(1) for m in (re.fullmatch(r"listening on (127\.0\.0\.1:\d+)", l) for l in self.lines) if m]

    def jobs(self, target=None):
        """The bytes of each job the printer (the one at target) has ended,
        from its log."""
        jobs, current = [], None
        with self.lock:
            lines = list(self.lines)
        if self.count > 1:
            mark = "[%s] " % (target or self.target)
            lines = [l[len(mark):] for l in lines if l.startswith(mark)]
        for line in lines:
            if line.startswith("== job:"):
                current = b""
            elif line.startswith("== end of job") and current is not None:
                jobs.append(current)
                current = None
            elif current is not None:
                m = re.match(r"[0-9A-F]{8}  ((?:[0-9A-F]{2} )+)", line)
                if m:
                    current += bytes.fromhex(m.group(1))
        return jobs

    def log(self):
        with self.lock:
            return "\n".join(self.lines)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


def closed_port():
    """A loopback port that was open a moment ago and refuses now."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def dry_run_bytes(*words):
    """The bytes printset ACTION --dry-run shows, one entry a write."""
    out = subprocess.run([PRINTSET, *words, "--dry-run"], capture_output=True, text=True, timeout=LIMIT, check=True)
    writes = []
    for line in out.stdout.splitlines():
        if re.fullmatch(r"\s*([0-9A-Fa-f]{2}\s*)+", line):
            writes.append(bytes.fromhex(line))
    assert writes, "no bytes in the dry run of %s:\n%s" % (words, out.stdout)
    return writes


def recap(output):
    """The play recap's counts by host: {"till-1": {"ok": 1, "changed": 1, ...}}."""
    counts = {}
    for host, fields in re.findall(r"^(\S+)\s+:\s+(ok=.*)$", output, re.M):
        counts[host] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", fields)}
    return counts


class Playbook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="printset-ansible-")
        cls.env = dict(os.environ)
        home = os.path.join(cls.tmp, "home")
        os.makedirs(home)
        config = os.path.join(cls.tmp, "ansible.cfg")
        open(config, "w").close()
        cls.env.update(
            HOME=home,
            LC_ALL="C.UTF-8",
            ANSIBLE_CONFIG=config,
            ANSIBLE_LIBRARY=os.path.join(SOURCE, "contrib/ansible/library"),
            ANSIBLE_LOCAL_TEMP=os.path.join(cls.tmp, "local-tmp"),
            ANSIBLE_REMOTE_TEMP=os.path.join(cls.tmp, "remote-tmp"),
            ANSIBLE_HOST_KEY_CHECKING="False",
            ANSIBLE_GATHERING="explicit",
            ANSIBLE_RETRY_FILES_ENABLED="False",
            ANSIBLE_NOCOLOR="1",
            ANSIBLE_FORCE_COLOR="0",
            ANSIBLE_CALLBACKS_ENABLED="tree",
        )
        cls.runs = 0
        # What the profile's lines send from the command line, line by line.
        cls.lines = [dry_run_bytes("print-speed", "300"), dry_run_bytes("density", "dark")]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        # A store of its own for each test: no test knows another's printers.
        self.state = tempfile.mkdtemp(prefix="state-", dir=self.tmp)

    def inventory(self, hosts):
        """An inventory of NAME: TARGET (or NAME: (TARGET, "MORE=VARS"))."""
        type(self).runs += 1
        inventory = os.path.join(self.tmp, "inventory-%d.ini" % self.runs)
        with open(inventory, "w") as f:
            f.write("[printers]\n")
            for name, target in hosts.items():
                target, more = target if isinstance(target, tuple) else (target, "")
                f.write("%s printer_target=%s %s\n" % (name, target, more))
            f.write('[printers:vars]\nansible_connection=local\n'
                    'ansible_python_interpreter="{{ ansible_playbook_python }}"\n')
        return inventory

    def play(self, hosts, *options, env=None, playbook="playbook.yml"):
        """Runs an example playbook on an inventory of hosts and returns
        ansible-playbook's exit status, output, the recap's counts and each
        host's last result."""
        inventory = self.inventory(hosts)
        tree = os.path.join(self.tmp, "tree-%d" % self.runs)
        env = dict(self.env, XDG_STATE_HOME=self.state, ANSIBLE_CALLBACK_TREE_DIR=tree, **(env or {}))
        cmd = ["ansible-playbook", "-i", inventory, os.path.join(SOURCE, "contrib/ansible", playbook),
               "-e", "printset_program=" + PRINTSET, *options]
        out = subprocess.run(cmd, env=env, cwd=self.tmp, capture_output=True, text=True, timeout=LIMIT * 2)
        results = {}
        for name in hosts:
            path = os.path.join(tree, name)
            self.assertTrue(os.path.exists(path), "no result for %s:\n%s%s" % (name, out.stdout, out.stderr))
            with open(path) as f:
                results[name] = json.load(f)
        output = out.stdout + out.stderr
        counts = recap(output)
        self.assertEqual(set(counts), set(hosts), output)
        return out.returncode, output, counts, results

    def profile(self, text):
        path = os.path.join(self.tmp, "profile-%d" % len(os.listdir(self.tmp)))
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_applies_once_and_checks(self):
        recorders = {"till-%d" % i: Recorder() for i in range(1, 4)}
        self.addCleanup(lambda: [r.close() for r in recorders.values()])
        hosts = {name: "127.0.0.1:%d" % r.port for name, r in recorders.items()}
        # Both lines set what the printer keeps in NV memory: each is confirmed.
        lines = [b"".join(writes) + QUERY for writes in self.lines]

        def received(name):
            recorders[name].settle()
            jobs = recorders[name].received()
            for job in jobs:
                if job.startswith(WHO[:3]):
                    self.assertTrue(asks_who(job), job.hex(" "))
            # Each run asks first; the identity question's queries may grow.
            return [WHO if asks_who(job) else job for job in jobs]

        # Check mode asks who each printer is, sends nothing and shows what
        # it would send.
        rc, output, counts, results = self.play(hosts, "--check", "--diff")
        self.assertEqual(rc, 0, output)
        for name in recorders:
            with self.subTest(printer=name, run="check"):
                self.assertEqual(received(name), [WHO])
                self.assertEqual((counts[name]["changed"], counts[name]["failed"]), (1, 0))
                result = results[name]
                self.assertTrue(result["changed"])
                self.assertEqual(result["bytes"], 0)
                self.assertEqual(result["printer"]["outcome"], "dry run")
                self.assertEqual([s["outcome"] for s in result["sends"]], ["dry run", "dry run"])
                self.assertEqual([[bytes.fromhex(w) for w in s["writes"]] for s in result["sends"]], self.lines)
                # Shown under the printer's name: all lines to send.
                self.assertIn("+++ after: %s (%s): after this run\n@@ -0,0 +1,2 @@\n+print-speed 300\n+density dark\n"
                              % (name, hosts[name]), output)

        rc, output, counts, results = self.play(hosts)
        self.assertEqual(rc, 0, output)
        for name in recorders:
            with self.subTest(printer=name, run="first"):
                # Asked, then each line one send, exactly the command line's
                # bytes, then the query.
                self.assertEqual(received(name), [WHO, WHO] + lines)
                self.assertEqual((counts[name]["changed"], counts[name]["failed"]), (1, 0))
                result = results[name]
                self.assertTrue(result["changed"])
                self.assertEqual(result["printer"]["outcome"], "applied")
                self.assertEqual(result["printer"]["name"], name)
                self.assertEqual(result["printer"]["serial"], recorders[name].serial)
                self.assertEqual(result["bytes"], sum(map(len, lines)) - 2 * len(QUERY))
                self.assertEqual([s["action"] for s in result["sends"]], ["print-speed", "density"])
                self.assertEqual([s["outcome"] for s in result["sends"]], ["confirmed", "confirmed"])
                self.assertEqual([s["target"] for s in result["sends"]], [hosts[name]] * 2)

        # Again: the printers have every line; they are only asked.
        rc, output, counts, results = self.play(hosts)
        self.assertEqual(rc, 0, output)
        for name in recorders:
            with self.subTest(printer=name, run="second"):
                self.assertEqual(received(name), [WHO, WHO] + lines + [WHO])
                self.assertEqual((counts[name]["changed"], counts[name]["failed"]), (0, 0))
                result = results[name]
                self.assertFalse(result["changed"])
                self.assertEqual(result["bytes"], 0)
                self.assertEqual(result["printer"]["outcome"], "unchanged")
                self.assertEqual(result["printer"]["unchanged"], 2)
                self.assertEqual([s["outcome"] for s in result["sends"]], ["unchanged", "unchanged"])

        # A profile with one line new: the diff shows the kept line and the new one.
        newer = self.profile("print-speed 300\n\n# lighter\ndensity normal\n")
        rc, output, counts, results = self.play(hosts, "--check", "--diff", "-e", "printset_profile=" + newer)
        self.assertEqual(rc, 0, output)
        for name in recorders:
            with self.subTest(printer=name, run="changed profile"):
                self.assertEqual(received(name), [WHO, WHO] + lines + [WHO, WHO])
                self.assertEqual(counts[name]["changed"], 1)
                result = results[name]
                self.assertEqual([s["outcome"] for s in result["sends"]], ["unchanged", "dry run"])
                self.assertIn("+++ after: %s (%s): after this run\n@@ -1 +1,2 @@\n print-speed 300\n+density normal\n"
                              % (name, hosts[name]), output)

    def test_failures_carry_printsets_message(self):
        good = Recorder()
        self.addCleanup(good.close)
        refused = "127.0.0.1:%d" % closed_port()
        hosts = {"good": "127.0.0.1:%d" % good.port, "refused": refused, "nonsense": "300.1.2.3"}

        # Asked who it is, the refused printer fails in check mode as in the run.
        for options in (["--check"], []):
            with self.subTest(options=options):
                rc, output, counts, results = self.play(hosts, *options)
                self.assertNotEqual(rc, 0, output)
                self.assertEqual({name: (c["changed"], c["failed"]) for name, c in counts.items()},
                                 {"good": (1, 0), "refused": (0, 1), "nonsense": (0, 1)}, output)
                result = results["refused"]
                self.assertFalse(result["changed"])
                self.assertEqual(result["printer"]["outcome"], "failed")
                self.assertIsNone(result["printer"]["where"])
                self.assertEqual(result["msg"], "failed: " + result["printer"]["reason"])
        good.settle()
        self.assertEqual(good.received()[2:], [b"".join(w) + QUERY for w in self.lines])

        # printset's own reason, as it gives it.
        direct = subprocess.run(
            [PRINTSET, "apply", os.path.join(SOURCE, "contrib/ansible/shop.profile"), "--ip", refused,
             "--report", "json"], capture_output=True, text=True, timeout=LIMIT,
            env=dict(self.env, XDG_STATE_HOME=self.state))
        self.assertEqual(direct.returncode, 1, direct.stderr)
        reason = [json.loads(l) for l in direct.stdout.splitlines() if '"printer"' in l][0]["reason"]
        self.assertTrue(reason)
        self.assertEqual(results["refused"]["printer"]["reason"], reason)

        # A target printset cannot take: its message, nothing sent.
        result = results["nonsense"]
        self.assertEqual(result["rc"], 2)
        self.assertIn("'300.1.2.3' is not an IPv4 address", result["msg"])
        self.assertNotIn(os.sep + "inventory", result["msg"])
        self.assertNotIn("sends", result)

    def test_a_line_cut_short_is_a_change(self):
        # The printer resets while it reads the first line.
        printer = Recorder(reset_after=4)
        self.addCleanup(printer.close)
        rc, output, counts, results = self.play({"till": "127.0.0.1:%d" % printer.port})
        self.assertNotEqual(rc, 0, output)
        self.assertEqual(counts["till"]["failed"], 1, output)
        result = results["till"]
        self.assertTrue(result["changed"])
        self.assertEqual(result["printer"]["outcome"], "failed")
        with open(os.path.join(SOURCE, "contrib/ansible/shop.profile")) as f:
            first = next(n for n, l in enumerate(f, 1) if l.strip() and not l.startswith("#"))
        self.assertEqual(result["printer"]["line"], first)
        self.assertTrue(result["msg"].startswith("failed at ") and "shop.profile:%d: " % first in result["msg"],
                        result["msg"])
        self.assertEqual(len(result["sends"]), 1)
        self.assertGreater(result["sends"][0]["sent"], 0)
        printer.settle()
        self.assertEqual(printer.received()[1], self.lines[0][0][:4])

    def test_serial_port_at_its_rate(self):
        # COM3 is a pseudo-terminal here; what printset writes comes out of
        # its other side.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        received = bytearray()

        def read():
            while True:
                try:
                    data = os.read(master, 4096)
                except OSError:
                    return
                if not data:
                    return
                received.extend(data)
                os.write(master, answers(bytes(received), len(data), "KITCHEN"))

        threading.Thread(target=read, daemon=True).start()
        expected = b"".join(b"".join(w) + QUERY for w in self.lines)

        rc, output, counts, results = self.play({"kitchen": ("COM3", "printer_baud=19200")},
                                                env={"PRINTSET_COM3": os.ttyname(slave)})
        self.assertEqual(rc, 0, output)
        wait_for(lambda: received.endswith(expected), "the pseudo-terminal to pass the profile's bytes")
        who = bytes(received[:-len(expected)])
        self.assertTrue(asks_who(who), who.hex(" "))
        result = results["kitchen"]
        self.assertEqual(result["printer"]["serial"], "KITCHEN")
        self.assertEqual([(s["port"], s["channel"], s["rate"]) for s in result["sends"]],
                         [("COM3", "serial", 19200)] * 2)

    def test_check_status_skips_a_printer_that_is_not_ready(self):
        printers = {"till-1": VirtualPrinter(), "till-2": VirtualPrinter(), "till-3": VirtualPrinter("--state", "paper-end"),
                    "till-4": VirtualPrinter("--state", "paper-near-end")}
        for p in printers.values():
            self.addCleanup(p.close)
        hosts = {name: p.target for name, p in printers.items()}
        status_query = bytes.fromhex("10 04 01 10 04 02 10 04 03 10 04 04")
        lines = [b"".join(w) + QUERY for w in self.lines]
        outcomes = {"till-1": (1, 0), "till-2": (1, 0), "till-3": (0, 1), "till-4": (1, 0)}

        def jobs(name, count):
            printer = printers[name]
            wait_for(lambda: len(printer.jobs()) >= count, "%s to log %d jobs:\n%s" % (name, count, printer.log()))
            return [WHO if asks_who(j) else j for j in printer.jobs()]

        # Check mode asks the status too, and fails where the run would.
        rc, output, counts, results = self.play(hosts, "--check", "-e", "printer_check_status=true")
        self.assertNotEqual(rc, 0, output)
        self.assertEqual({name: (c["changed"], c["failed"]) for name, c in counts.items()}, outcomes, output)
        for name in printers:
            self.assertEqual(jobs(name, 2), [WHO, status_query], name)

        rc, output, counts, results = self.play(hosts, "-e", "printer_check_status=true")
        self.assertNotEqual(rc, 0, output)
        self.assertEqual({name: (c["changed"], c["failed"]) for name, c in counts.items()}, outcomes, output)
        # Near the end of its paper a printer still prints: applied, with a warning.
        self.assertEqual(results["till-4"]["printer"]["outcome"], "applied")
        self.assertIn("till-4: paper near its end", " ".join(results["till-4"].get("warnings", [])), output)
        for name in ("till-1", "till-2"):
            with self.subTest(printer=name):
                # Asked who and how it is, then each line one job of the
                # command line's bytes and the query that confirms it.
                self.assertEqual(jobs(name, 6), [WHO, status_query, WHO, status_query] + lines)
                self.assertEqual(results[name]["printer"]["outcome"], "applied")

        # Asked, found out of paper, sent nothing.
        self.assertEqual(jobs("till-3", 4), [WHO, status_query] * 2)
        result = results["till-3"]
        self.assertEqual(result["printer"]["outcome"], "skipped")
        self.assertEqual(result["sends"], [])
        self.assertRegex(result["msg"], r"^skipped: not ready: .*paper end")

    def test_documentation_reads(self):
        # A colon in a plain line of the YAML leaves ansible-doc with nothing.
        out = subprocess.run(["ansible-doc", "-M", os.path.join(SOURCE, "contrib/ansible/library"), "printset_apply"],
                             env=self.env, capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertRegex(out.stdout, r"(?s)ATTRIBUTES:.*check_mode:.*support: full.*diff_mode:.*support: full")
        for option in ("state_file", "force", "nv_limit", "printers"):
            self.assertIn("- " + option + "\n", out.stdout)

    def test_many_printers_in_one_run(self):
        fleet = VirtualPrinter(count=4)
        out_of_paper = VirtualPrinter("--state", "paper-end")
        for p in (fleet, out_of_paper):
            self.addCleanup(p.close)
        hosts = {"till-%d" % i: t for i, t in enumerate(fleet.targets, 1)}
        lines = [b"".join(w) + QUERY for w in self.lines]

        # The module alone: one printset run, a result for each printer by name.
        def module(printers, *options):
            tree = os.path.join(self.tmp, "tree-module-%d" % len(os.listdir(self.tmp)))
            args = {"profile": os.path.join(SOURCE, "contrib/ansible/shop.profile"), "check_status": True,
                    "printers": [{"name": n, "target": t} for n, t in printers.items()], "printset": PRINTSET}
            out = subprocess.run(["ansible", "localhost", "-m", "printset_apply", "-a", json.dumps(args),
                                  "-t", tree, *options],
                                 env=dict(self.env, XDG_STATE_HOME=self.state), cwd=self.tmp, capture_output=True,
                                 text=True, timeout=LIMIT * 2)
            with open(os.path.join(tree, "localhost")) as f:
                return out.returncode, out.stdout + out.stderr, json.load(f)

        rc, output, result = module(hosts, "--check", "--diff")
        self.assertEqual(rc, 0, output)
        self.assertEqual(result["cmd"].count("apply"), 1)
        self.assertTrue(result["changed"])
        self.assertEqual({n: (r["changed"], r["outcome"]) for n, r in result["printers"].items()},
                         {n: (True, "dry run") for n in hosts})
        self.assertEqual([s["outcome"] for s in result["printers"]["till-2"]["sends"]], ["dry run", "dry run"])
        # A diff for each printer, under its name.
        for name, target in hosts.items():
            self.assertIn("+++ after: %s (%s): after this run\n@@ -0,0 +1,2 @@\n+print-speed 300\n+density dark\n"
                          % (name, target), output)

        # One printer that cannot print fails the task, the others' results kept.
        rc, output, result = module({"till-1": hosts["till-1"], "empty": out_of_paper.target}, "--check")
        self.assertNotEqual(rc, 0, output)
        self.assertRegex(result["msg"], r"^1 of 2 printers: empty skipped: not ready: .*paper end")
        self.assertEqual({n: (r["changed"], r["outcome"]) for n, r in result["printers"].items()},
                         {"till-1": (True, "dry run"), "empty": (False, "skipped")})

        # The example playbook, twice: each host reports its own printer.
        for run, changed in (("first", 1), ("second", 0)):
            with self.subTest(run=run):
                rc, output, counts, results = self.play(hosts, playbook="playbook-many.yml")
                self.assertEqual(rc, 0, output)
                for name in hosts:
                    self.assertEqual((counts[name]["changed"] > 0, counts[name]["failed"]), (changed > 0, 0), output)
                    self.assertEqual(results[name]["msg"], "applied" if changed else "unchanged")
        # Asked by the module alone (and its status), once or twice; then
        # the lines; then only asked.
        status_query = bytes.fromhex("10 04 01 10 04 02 10 04 03 10 04 04")
        for name, target in hosts.items():
            expected = [WHO] * (3 if name == "till-1" else 2) + lines + [WHO]
            wait_for(lambda: len([j for j in fleet.jobs(target) if j != status_query]) >= len(expected),
                     "%s to log its jobs:\n%s" % (name, fleet.log()))
            got = [WHO if asks_who(j) else j for j in fleet.jobs(target) if j != status_query]
            self.assertEqual(got, expected, name)

        # One printer that cannot print fails its own host only.
        hosts["empty"] = out_of_paper.target
        rc, output, counts, results = self.play(hosts, "-e", "printer_check_status=true", playbook="playbook-many.yml")
        self.assertNotEqual(rc, 0, output)
        self.assertEqual({n: counts[n]["failed"] for n in hosts}, {n: int(n == "empty") for n in hosts},
                         output)
        self.assertRegex(results["empty"]["msg"], r"^skipped: not ready: .*paper end")
        self.assertEqual(results["till-1"]["msg"], "unchanged")


if __name__ == "__main__":
    PRINTSET, PRINTER, SOURCE = map(os.path.abspath, sys.argv[1:4])
    if not shutil.which("ansible-playbook"):
        sys.exit("ansible-playbook is missing: scripts/install-packages installs Debian's ansible-core")
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
