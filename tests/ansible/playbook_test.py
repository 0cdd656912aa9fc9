#!/usr/bin/python3
"""ansible-playbook runs contrib/ansible's playbook and module against
printers on loopback: recording listeners that keep every byte, and virtual
printers that answer status queries.

playbook_test.py PRINTSET PRINTSET_PRINTER SOURCE_DIR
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

PRINTSET = PRINTER = SOURCE = ""
LIMIT = 120  # seconds for anything awaited; CI machines are busy
QUERY = bytes.fromhex("10 04 01")  # what printset asks after a line it confirms
READY = b"\x12"  # a printer's answer: online, nothing amiss


def answers(received, new):
    """How many real-time status queries (DLE EOT n) end within the last
    `new` bytes received."""
    count = 0
    for end in range(max(len(received) - new, 0) + 3, len(received) + 1):
        if received[end - 3:end - 1] == b"\x10\x04":
            count += 1
    return count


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

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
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
                    data = conn.recv(65536)
                    if not data:
                        break
                    chunks.append(data)
                    # A printer answers a status query once it has read
                    # everything before it.
                    conn.sendall(READY * answers(b"".join(chunks), len(data)))
            with self.lock:
                self.connections.append(b"".join(chunks))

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
    """printset-printer on 127.0.0.1, its command log read as it comes."""

    def __init__(self, *options):
        self.proc = subprocess.Popen([PRINTER, "--headless", "--listen", "127.0.0.1:0", *options],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: self._address(), "printset-printer to listen")
        self.target = self._address()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def _address(self):
        with self.lock:
            for line in self.lines:
                m = re.fullmatch(r"listening on (127\.0\.0\.1:\d+)", line)
                if m:
                    return m.group(1)
        return None

    def jobs(self):
        """The bytes of each job the printer has ended, from its log."""
        jobs, current = [], None
        with self.lock:
            lines = list(self.lines)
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

    def play(self, hosts, *options, env=None):
        """Runs the example playbook on an inventory of NAME: TARGET (or
        NAME: (TARGET, "MORE=VARS")) and returns ansible-playbook's exit
        status, output, the recap's counts and each host's result."""
        type(self).runs += 1
        n = self.runs
        inventory = os.path.join(self.tmp, "inventory-%d.ini" % n)
        with open(inventory, "w") as f:
            f.write("[printers]\n")
            for name, target in hosts.items():
                target, more = target if isinstance(target, tuple) else (target, "")
                f.write("%s printer_target=%s %s\n" % (name, target, more))
            f.write('[printers:vars]\nansible_connection=local\n'
                    'ansible_python_interpreter="{{ ansible_playbook_python }}"\n')
        tree = os.path.join(self.tmp, "tree-%d" % n)
        env = dict(self.env, ANSIBLE_CALLBACK_TREE_DIR=tree, **(env or {}))
        cmd = ["ansible-playbook", "-i", inventory, os.path.join(SOURCE, "contrib/ansible/playbook.yml"),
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

    def test_applies_and_checks(self):
        recorders = {"till-%d" % i: Recorder() for i in range(1, 4)}
        self.addCleanup(lambda: [r.close() for r in recorders.values()])
        hosts = {name: "127.0.0.1:%d" % r.port for name, r in recorders.items()}
        # Both lines set what the printer keeps in NV memory: each is confirmed.
        expected = [b"".join(writes) + QUERY for writes in self.lines]

        rc, output, counts, results = self.play(hosts)
        self.assertEqual(rc, 0, output)
        for name, recorder in recorders.items():
            with self.subTest(printer=name):
                recorder.settle()
                # Each line one send, exactly the command line's bytes, then the query.
                self.assertEqual(recorder.received(), expected)
                self.assertEqual((counts[name]["changed"], counts[name]["failed"]), (1, 0))
                result = results[name]
                self.assertTrue(result["changed"])
                self.assertEqual(result["printer"]["outcome"], "applied")
                self.assertEqual(result["printer"]["name"], name)
                self.assertEqual(result["bytes"], sum(map(len, expected)) - 2 * len(QUERY))
                self.assertEqual([s["action"] for s in result["sends"]], ["print-speed", "density"])
                self.assertEqual([s["outcome"] for s in result["sends"]], ["confirmed", "confirmed"])
                self.assertEqual([s["target"] for s in result["sends"]], [hosts[name]] * 2)

        # Check mode sends nothing and says what it would send.
        rc, output, counts, results = self.play(hosts, "--check")
        self.assertEqual(rc, 0, output)
        for name, recorder in recorders.items():
            with self.subTest(printer=name, check=True):
                recorder.settle()
                self.assertEqual(recorder.received(), expected)
                self.assertEqual((counts[name]["changed"], counts[name]["failed"]), (1, 0))
                result = results[name]
                self.assertTrue(result["changed"])
                self.assertEqual(result["bytes"], 0)
                self.assertEqual([s["outcome"] for s in result["sends"]], ["dry run", "dry run"])
                self.assertEqual([[bytes.fromhex(w) for w in s["writes"]] for s in result["sends"]], self.lines)

    def test_failures_carry_printsets_message(self):
        good = Recorder()
        self.addCleanup(good.close)
        refused = "127.0.0.1:%d" % closed_port()
        hosts = {"good": "127.0.0.1:%d" % good.port, "refused": refused, "nonsense": "300.1.2.3"}

        rc, output, counts, results = self.play(hosts)
        self.assertNotEqual(rc, 0, output)
        self.assertEqual({name: (c["changed"], c["failed"]) for name, c in counts.items()},
                         {"good": (1, 0), "refused": (0, 1), "nonsense": (0, 1)}, output)
        good.settle()
        self.assertEqual(good.received(), [b"".join(w) + QUERY for w in self.lines])

        # The refused printer fails at the first line with printset's reason.
        direct = subprocess.run(
            [PRINTSET, "apply", os.path.join(SOURCE, "contrib/ansible/shop.profile"), "--ip", refused,
             "--report", "json"], capture_output=True, text=True, timeout=LIMIT)
        self.assertEqual(direct.returncode, 1, direct.stderr)
        reason = [json.loads(l) for l in direct.stdout.splitlines() if '"printer"' in l][0]["reason"]
        self.assertTrue(reason)
        result = results["refused"]
        self.assertFalse(result["changed"])
        self.assertEqual(result["printer"]["outcome"], "failed")
        with open(os.path.join(SOURCE, "contrib/ansible/shop.profile")) as f:
            first = next(n for n, l in enumerate(f, 1) if l.strip() and not l.startswith("#"))
        self.assertEqual(result["printer"]["line"], first)
        self.assertEqual(result["printer"]["reason"], reason)
        self.assertIn(reason, result["msg"])
        self.assertIn("shop.profile:%d" % first, result["msg"])

        # A target printset cannot take: its message, nothing sent.
        result = results["nonsense"]
        self.assertEqual(result["rc"], 2)
        self.assertIn("'300.1.2.3' is not an IPv4 address", result["msg"])
        self.assertNotIn(os.sep + "inventory", result["msg"])
        self.assertNotIn("sends", result)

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
                os.write(master, READY * answers(bytes(received), len(data)))

        threading.Thread(target=read, daemon=True).start()
        expected = b"".join(b"".join(w) + QUERY for w in self.lines)

        rc, output, counts, results = self.play({"kitchen": ("COM3", "printer_baud=19200")},
                                                env={"PRINTSET_COM3": os.ttyname(slave)})
        self.assertEqual(rc, 0, output)
        wait_for(lambda: len(received) >= len(expected), "the pseudo-terminal to pass %d bytes" % len(expected))
        self.assertEqual(bytes(received), expected)
        sends = results["kitchen"]["sends"]
        self.assertEqual([(s["port"], s["channel"], s["rate"]) for s in sends], [("COM3", "serial", 19200)] * 2)

    def test_check_status_skips_a_printer_that_is_not_ready(self):
        printers = {"till-1": VirtualPrinter(), "till-2": VirtualPrinter(), "till-3": VirtualPrinter("--state", "paper-end"),
                    "till-4": VirtualPrinter("--state", "paper-near-end")}
        for p in printers.values():
            self.addCleanup(p.close)
        hosts = {name: p.target for name, p in printers.items()}
        status_query = bytes.fromhex("10 04 01 10 04 02 10 04 03 10 04 04")

        rc, output, counts, results = self.play(hosts, "-e", "printer_check_status=true")
        self.assertNotEqual(rc, 0, output)
        self.assertEqual({name: (c["changed"], c["failed"]) for name, c in counts.items()},
                         {"till-1": (1, 0), "till-2": (1, 0), "till-3": (0, 1), "till-4": (1, 0)}, output)
        # Near the end of its paper a printer still prints: applied, with a warning.
        self.assertEqual(results["till-4"]["printer"]["outcome"], "applied")
        self.assertIn("till-4: paper near its end", " ".join(results["till-4"].get("warnings", [])), output)
        for name in ("till-1", "till-2"):
            with self.subTest(printer=name):
                printer = printers[name]
                wait_for(lambda: len(printer.jobs()) >= 3, "%s to log three jobs:\n%s" % (name, printer.log()))
                # Asked first, then each line one job of the command line's bytes
                # and the query that confirms it.
                self.assertEqual(printer.jobs(), [status_query] + [b"".join(w) + QUERY for w in self.lines])
                self.assertEqual(results[name]["printer"]["outcome"], "applied")

        # Asked, found out of paper, sent nothing.
        printer = printers["till-3"]
        wait_for(lambda: printer.jobs(), "till-3 to log the status query:\n" + printer.log())
        self.assertEqual(printer.jobs(), [status_query])
        result = results["till-3"]
        self.assertEqual(result["printer"]["outcome"], "skipped")
        self.assertEqual(result["sends"], [])
        self.assertRegex(result["msg"], r"^skipped: not ready: .*paper end")


if __name__ == "__main__":
    PRINTSET, PRINTER, SOURCE = map(os.path.abspath, sys.argv[1:4])
    if not shutil.which("ansible-playbook"):
        sys.exit("ansible-playbook is missing: scripts/install-packages installs Debian's ansible-core")
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
