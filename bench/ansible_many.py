#!/usr/bin/python3
"""The Ansible module's many-printers mode against one printset apply of the
same printers, side by side: 200 virtual printers in one printset-printer
process on 127.0.0.1, the shop's profile, a fresh fleet store for every run
so that each sends every line. Target: the module takes at most 3 times
printset apply. Run by hand, inside scripts/isolated:

  scripts/isolated bench/ansible_many.py BUILD_DIR [PRINTERS] [ROUNDS]
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
TARGET_RATIO = 3.0


def start_printers(printer, count):
    proc = subprocess.Popen([printer, "--headless", *["--listen", "127.0.0.1:0"] * count],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    targets, ready = [], threading.Event()

    def read():
        # The log is read to its end, so that the printers never wait on it.
        for line in proc.stdout:
            m = re.fullmatch(r"listening on (127\.0\.0\.1:\d+)\n", line)
            if m:
                targets.append(m.group(1))
                if len(targets) == count:
                    ready.set()

    threading.Thread(target=read, daemon=True).start()
    if not ready.wait(120):
        proc.kill()
        sys.exit("printset-printer did not listen on %d ports" % count)
    return proc, targets


def timed(cmd, env):
    start = time.monotonic()
    out = subprocess.run(cmd, env=env, capture_output=True, text=True)
    seconds = time.monotonic() - start
    return seconds, out


def main():
    build = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    printset = os.path.join(build, "printset")
    if not shutil.which("ansible"):
        sys.exit("ansible is missing: scripts/install-packages installs Debian's ansible-core")
    profile = os.path.join(SOURCE, "contrib/ansible/shop.profile")
    tmp = tempfile.mkdtemp(prefix="printset-ansible-many-")
    proc, targets = start_printers(os.path.join(build, "printset-printer"), count)
    try:
        names = ["till-%d" % i for i in range(1, count + 1)]
        inventory = os.path.join(tmp, "inventory")
        with open(inventory, "w") as f:
            f.writelines('"%s" "%s"\n' % (n, t) for n, t in zip(names, targets))
        args = json.dumps({"profile": profile, "printset": printset,
                           "printers": [{"name": n, "target": t} for n, t in zip(names, targets)]})
        config = os.path.join(tmp, "ansible.cfg")
        open(config, "w").close()
        base = dict(os.environ, HOME=tmp, LC_ALL="C.UTF-8", ANSIBLE_CONFIG=config,
                    ANSIBLE_LIBRARY=os.path.join(SOURCE, "contrib/ansible/library"),
                    ANSIBLE_LOCAL_TEMP=os.path.join(tmp, "ansible-tmp"), ANSIBLE_NOCOLOR="1")
        ways = {
            "printset apply": [printset, "apply", profile, "--inventory", inventory, "--report", "json"],
            "module, printers": ["ansible", "localhost", "-m", "printset_apply", "-a", args],
            # What Ansible itself takes to run a module: most of the difference.
            "ansible, ping": ["ansible", "localhost", "-m", "ping"],
        }
        best = {}
        for r in range(rounds):
            # Alternated, each with a store of its own: every line is sent.
            for way, cmd in ways.items():
                env = dict(base, XDG_STATE_HOME=tempfile.mkdtemp(dir=tmp))
                seconds, out = timed(cmd, env)
                if out.returncode != 0:
                    sys.exit("%s failed (%d):\n%s%s" % (way, out.returncode, out.stdout[-3000:], out.stderr[-3000:]))
                if way == "printset apply" and '"applied":%d' % count not in out.stdout:
                    sys.exit("printset apply did not apply to every printer:\n" + out.stdout[-1000:])
                print("round %d  %-18s %7.2f s" % (r + 1, way, seconds), flush=True)
                best[way] = min(best.get(way, seconds), seconds)
        print("Ansible's own start and module run (ping): %.2f s" % best["ansible, ping"])
        ratio = best["module, printers"] / best["printset apply"]
        print("%d printers, best of %d: printset apply %.2f s, module %.2f s, ratio %.2f (target at most %.1f): %s"
              % (count, rounds, best["printset apply"], best["module, printers"], ratio, TARGET_RATIO,
                 "met" if ratio <= TARGET_RATIO else "NOT met"))
        return 0 if ratio <= TARGET_RATIO else 1
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
