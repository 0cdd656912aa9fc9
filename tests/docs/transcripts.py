#!/usr/bin/python3
"""Runs the shell examples of Markdown files as transcripts and compares
what they print with what the files show.

transcripts.py --bin DIR [--examples DIR] FILE.md...

A transcript is a fenced block with a "$ " line that runs printset or
printset-printer. Each "$ " line is a command, run by bash in a folder of
the block's own (and files of --examples) with DIR first on PATH; the lines below it, up to
the next command, are what it prints (standard output and standard error
together). The last of them may be "[exit status N]"; without one the
command must exit with 0. A command ending in "\\" goes on at the next line.

  $ cat NAME          of a file that does not exist yet writes the lines
                      shown into it (a profile, an inventory, a script)
  $ COMMAND &         starts COMMAND in the background for the rest of the
                      block; the next command waits until every --listen
                      address it names is listening. A later cat or ls is
                      run again until it matches, since what a background
                      printer writes may come a moment after the job
  "..." alone         any number of lines
  "[..]" in a line    any text

An HTML comment before the block says more:

  <!-- transcript: printers 127.0.0.10 127.0.0.11 paper-end@127.0.0.12 -->
        virtual printers the block needs, started on these addresses (the
        state before "@", several joined by commas) before it runs
  <!-- transcript: skip REASON -->
        the block is not run; the runner prints its name and the reason

The runner runs in a private network namespace of its own (unshare -n,
loopback alone), so that the printers of the examples listen on the port
printers use, 9100, beside no other program. Before comparing, both sides
have times and durations masked, the peer port of a "connection from"
masked, and the block's folder reads "~" (it is HOME too, so that the
fleet store is the block's own). A command that names an IPv4 address
outside 127.0.0.0/8, or a device under /dev, is refused: the examples run
against loopback alone.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

LIMIT = 60  # seconds for one command or for printers to listen; CI is busy
COMMENT = re.compile(r"<!--\s*transcript:\s*(.*?)\s*-->", re.S)
FENCE = re.compile(r"^(\s*)(```+|~~~+)(.*)$")
EXIT = re.compile(r"^\[exit status (\d+)\]$")
IPV4 = re.compile(r"(?<![\w.])(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?![\w])")
PROGRAM = re.compile(r"(?<![\w/.-])printset(-printer)?(?![\w.-])")
DEVICE = re.compile(r"/dev/(tty|lp|usb|serial|parport)")
STATES = {"online", "offline", "silent", "cover-open", "paper-near-end", "paper-end", "cutter-error",
          "recoverable-error"}

# Masks applied to the lines shown and the lines printed alike.
MASKS = [
    (re.compile(r"\d{4}-\d\d-\d\d[ T]\d\d:\d\d(:\d\d(\.\d+)?)?(Z|[+-]\d\d:?\d\d)?"), "<time>"),
    (re.compile(r"\b\d+(\.\d+)? ?(s|ms)\b"), "<duration>"),
    (re.compile(r"(time=)\d+(\.\d+)?s"), r"\1<duration>"),
    (re.compile(r"(connection from \d+\.\d+\.\d+\.\d+):\d+"), r"\1:<port>"),
]


class Block:
    def __init__(self, path, line, text, options):
        self.path, self.line, self.text, self.options = path, line, text, options

    def name(self):
        lines = self.text.splitlines()
        first = next((l for l in lines if l.startswith("$ ") and PROGRAM.search(l)), "")
        return "%s:%d (%s)" % (os.path.relpath(self.path), self.line, first[2:])


class Failure(Exception):
    pass


def blocks(path):
    """The transcripts of a Markdown file, each with the comment before it."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, i = [], 0
    pending = None  # the options of the last transcript comment, until a block takes them
    while i < len(lines):
        m = COMMENT.search(lines[i])
        if m:
            pending = m.group(1)
        fence = FENCE.match(lines[i])
        if not fence:
            if lines[i].strip() and not m:
                pending = None
            i += 1
            continue
        start, mark, body = i + 1, fence.group(2), []
        i += 1
        while i < len(lines) and not lines[i].strip().startswith(mark):
            body.append(lines[i][len(fence.group(1)):] if lines[i].startswith(fence.group(1)) else lines[i])
            i += 1
        i += 1
        text = "\n".join(body)
        if any(l.startswith("$ ") and PROGRAM.search(l) for l in body):
            found.append(Block(path, start, text, pending or ""))
        elif pending:
            raise Failure("%s:%d: a transcript comment before a block with no $ printset line" % (path, start))
        pending = None
    return found


def steps(text):
    """(command, expected lines, exit status) of each command of a block."""
    out, cmd, expected = [], None, []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("$ "):
            if cmd is not None:
                out.append((cmd, expected))
            cmd, expected = line[2:], []
            while cmd.endswith("\\") and i + 1 < len(lines):
                i += 1
                cmd = cmd[:-1] + " " + lines[i].lstrip("> ").strip()
        elif cmd is not None:
            expected.append(line)
        i += 1
    if cmd is not None:
        out.append((cmd, expected))
    result = []
    for cmd, expected in out:
        while expected and not expected[-1].strip():
            expected.pop()
        status = 0
        if expected and EXIT.match(expected[-1]):
            status = int(EXIT.match(expected.pop()).group(1))
        result.append((cmd, expected, status))
    return result


def check_loopback(text, where):
    for m in IPV4.finditer(text):
        if m.group(1) != "127" or any(int(g) > 255 for g in m.groups()):
            raise Failure("%s: %s is not a loopback address: examples that run reach 127.0.0.0/8 alone "
                          "(mark the block <!-- transcript: skip REASON --> instead)" % (where, m.group(0)))
    if DEVICE.search(text):
        raise Failure("%s: a device under /dev: mark the block <!-- transcript: skip REASON -->" % where)


def mask(line, home):
    if home:
        line = line.replace(home, "~")
    for pattern, replacement in MASKS:
        line = pattern.sub(replacement, line)
    return line.rstrip()


def matches(expected, actual):
    """The lines printed match the lines shown, with "..." and "[..]"."""
    def line_ok(e, a):
        parts = [re.escape(p) for p in e.split("[..]")]
        return re.fullmatch(".*".join(parts), a) is not None

    def walk(i, j):
        if i == len(expected):
            return j == len(actual)
        if expected[i] == "...":
            return any(walk(i + 1, k) for k in range(j, len(actual) + 1))
        return j < len(actual) and line_ok(expected[i], actual[j]) and walk(i + 1, j + 1)

    return walk(0, 0)


def listening(addresses):
    """Every ADDR:PORT has a socket listening, read from the kernel's table
    of this network namespace, so that nothing connects to find out."""
    want = set()
    for a in addresses:
        host, port = a.rsplit(":", 1)
        want.add("%08X:%04X" % (int.from_bytes(socket.inet_aton(host), "little"), int(port)))
    have = set()
    with open("/proc/net/tcp") as f:
        for row in f.read().splitlines()[1:]:
            fields = row.split()
            if fields[3] == "0A":
                have.add(fields[1])
    return want <= have


class Run:
    """One block in a folder of its own, with its printers and the
    processes its commands started in the background."""

    def __init__(self, block, bindir, examples):
        self.block, self.bindir = block, bindir
        self.home = os.path.realpath(tempfile.mkdtemp(prefix="transcript-"))
        if examples and os.path.isdir(examples):
            for name in os.listdir(examples):
                shutil.copy(os.path.join(examples, name), self.home)
        self.env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                        HOME=self.home, LC_ALL="C.UTF-8", TZ="UTC", QT_QPA_PLATFORM="offscreen")
        for name in ("XDG_STATE_HOME", "PRINTSET_NET_PORT", "PRINTSET_DEBUG"):
            self.env.pop(name, None)
        # No example reaches a real port by accident: each names a file here.
        os.makedirs(os.path.join(self.home, "dev"))
        for port in ["LPT1", "LPT2"] + ["COM%d" % n for n in range(1, 9)]:
            self.env["PRINTSET_" + port] = os.path.join(self.home, "dev", port.lower())
        self.background = []

    def start(self, command, listens):
        proc = subprocess.Popen(command, shell=isinstance(command, str), executable="/bin/bash" if isinstance(
            command, str) else None, cwd=self.home, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.background.append(proc)
        end = time.monotonic() + LIMIT
        while not listening(listens):
            if proc.poll() is not None:
                raise Failure("%s: the background command ended with %d before it listened" %
                              (self.block.name(), proc.returncode))
            if time.monotonic() > end:
                raise Failure("%s: waited %d s for %s to listen" % (self.block.name(), LIMIT, " ".join(listens)))
            time.sleep(0.02)

    def printers(self, words):
        groups = {}
        for word in words:
            state, _, address = word.rpartition("@")
            check_loopback(address, self.block.name())
            for s in filter(None, state.split(",")):
                if s not in STATES:
                    raise Failure("%s: no printer state %s" % (self.block.name(), s))
            groups.setdefault(state or "online", []).append(address if ":" in address else address + ":9100")
        for state, listens in groups.items():
            args = [os.path.join(self.bindir, "printset-printer"), "--headless", "--state", state]
            for listen in listens:
                args += ["--listen", listen]
            self.start(args, listens)

    def command(self, cmd, expected, status):
        where = "%s: $ %s" % (self.block.name(), cmd)
        check_loopback(cmd, where)
        cat = re.fullmatch(r"cat ([\w.\-/]+)", cmd)
        if cat and not os.path.exists(os.path.join(self.home, cat.group(1))):
            text = "\n".join(expected) + "\n"
            check_loopback(text, where)
            with open(os.path.join(self.home, cat.group(1)), "w", encoding="utf-8") as f:
                f.write(text)
            return
        if cmd.rstrip().endswith("&"):
            listens = re.findall(r"--listen[ =](\S+)", cmd)
            self.start(cmd.rstrip()[:-1], listens)
            return
        want = [mask(l, None) for l in expected]
        reads_background = self.background and re.match(r"(cat|ls)\b", cmd)
        end = time.monotonic() + (LIMIT / 2 if reads_background else 0)
        while True:
            try:
                done = subprocess.run(["/bin/bash", "-c", cmd], cwd=self.home, env=self.env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=LIMIT)
            except subprocess.TimeoutExpired:
                raise Failure("%s\n  did not end within %d s" % (where, LIMIT))
            text = done.stdout.decode("utf-8", "replace")
            got = [mask(l, self.home) for l in text.split("\n")]
            while got and not got[-1]:
                got.pop()
            if matches(want, got) and done.returncode == status:
                return
            if time.monotonic() > end:
                break
            time.sleep(0.1)
        lines = ["%s" % where, "  shown:"] + ["    " + l for l in expected + (
            ["[exit status %d]" % status] if status else [])]
        lines += ["  printed:"] + ["    " + l for l in text.rstrip("\n").split("\n") + (
            ["[exit status %d]" % done.returncode] if done.returncode else [])]
        raise Failure("\n".join(lines))

    def close(self):
        for proc in self.background:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                proc.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def run_block(block, bindir, examples):
    words = block.options.split()
    if words and words[0] == "skip":
        return "skipped %s: %s" % (block.name(), " ".join(words[1:]) or "no reason given")
    if os.environ.get("TRANSCRIPTS_ISOLATED") != "1" and re.search(r"\bprintset discover\b", block.text):
        # As the scanning tests do: a scan outside a namespace of its own
        # could see other programs' listeners on loopback.
        return "skipped %s: scans addresses, which it does only in a private network namespace" % block.name()
    run = Run(block, bindir, examples)
    try:
        if words and words[0] == "printers":
            run.printers(words[1:])
        elif words:
            raise Failure("%s: unknown transcript comment '%s'" % (block.name(), block.options))
        for cmd, expected, status in steps(block.text):
            run.command(cmd, expected, status)
    finally:
        run.close()
    return "ok %s" % block.name()


def isolate(argv):
    """Runs the runner again in a network namespace of its own, where the
    machine allows one; else says so and goes on here."""
    if os.environ.get("TRANSCRIPTS_ISOLATED") == "1":
        return None
    inner = "ip link set lo up && TRANSCRIPTS_ISOLATED=1 exec \"$@\""
    if subprocess.run(["unshare", "-n", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        return subprocess.run(["unshare", "-n", "sh", "-c", inner, "sh", sys.executable, os.path.abspath(__file__)] +
                              argv).returncode
    print("note: no private network namespace here; the printers listen on this machine's loopback")
    return None


def main(argv):
    status = isolate(argv)
    if status is not None:
        return status
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="the folder of printset and printset-printer")
    parser.add_argument("--examples", help="files copied into each block's folder (pictures)")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)
    bindir = os.path.realpath(args.bin)
    failures, count = 0, 0
    for path in args.files:
        try:
            found = blocks(path)
        except Failure as e:
            print("FAIL %s" % e)
            failures += 1
            continue
        for block in found:
            count += 1
            try:
                print(run_block(block, bindir, args.examples), flush=True)
            except Failure as e:
                failures += 1
                print("FAIL %s" % e, flush=True)
    print("%d transcripts, %d failed" % (count, failures))
    return 1 if failures or not count else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
