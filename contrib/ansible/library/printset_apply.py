#!/usr/bin/python3
# Applies a printset profile to printers through the printset command line.

DOCUMENTATION = r"""
---
module: printset_apply
short_description: Apply a printset profile to receipt printers
description:
  - Runs C(printset apply PROFILE) with C(--report json) for one printer
    (C(target)), or for many in one run (C(printers)), and returns what was
    sent.
  - Each line of the profile is one send, exactly as C(printset LINE) makes it.
    The whole profile is checked before anything is sent.
  - printset remembers each printer in its fleet store (C(state_file), by
    default C($XDG_STATE_HOME/printset/fleet.db) of the user the module runs
    as). It asks each printer who it is first (GS I), knows it by its serial
    (by its target when it gives none), and sends only the lines the printer
    has not taken yet. A run that sends nothing is not a change, so a second
    run of a play reports no change.
  - printset runs where the module runs; run the task with a local
    connection, or delegate it to localhost, when the printers are reached
    from the control machine.
  - In check mode the profile is applied as a dry run, C(printset apply
    --dry-run). Each printer is still asked who it is (and its status with
    C(check_status)), nothing is set, and C(changed) says whether the run
    would send. A printer that cannot be reached fails as in the run.
options:
  profile:
    description:
      - The profile file, action lines as the command line takes them after
        C(printset); files it names are relative to its folder.
    type: path
    required: true
  target:
    description:
      - The printer, as an inventory line of C(printset apply) takes it; an
        IPv4 address or a host name with an optional C(:TCPPORT) (9100 by
        default), a port name such as C(COM3) or C(LPT1), or a device path
        such as C(/dev/ttyUSB0).
      - One of C(target) and C(printers) is required.
    type: str
  baud:
    description:
      - The serial line rate; serial targets only.
    type: int
  name:
    description:
      - The printer's name in printset's records and store; C(printer) when
        not given.
    type: str
  printers:
    description:
      - Many printers in one printset run, instead of C(target), C(name) and
        C(baud); printset applies to them in parallel (C(parallel)). Meant
        for a large group, one task with C(run_once) on the control machine
        rather than a printset run for each host.
      - The result has C(printers), each printer's outcome by its name, and
        the task fails when any printer failed or was skipped.
    type: list
    elements: dict
    suboptions:
      name:
        description: The printer's name, unique in the list; the key of its result.
        type: str
        required: true
      target:
        description: The printer, as C(target).
        type: str
        required: true
      baud:
        description: The serial line rate, as C(baud).
        type: int
  parallel:
    description:
      - How many printers printset applies to at once; printset's own number
        when not given.
    type: int
  check_status:
    description:
      - Ask the printer's status first and fail without sending when it
        cannot print (paper end, cover open, offline, an error), naming its
        conditions. Near the end of its paper a printer still prints, so the
        profile is applied and the task warns. An unreachable printer fails.
        Asked in check mode too.
    type: bool
    default: false
  confirm:
    description:
      - Follow each line sent with a status query the printer answers only
        once it has read everything before it; each such send is then
        C(confirmed), or C(sent) with a note where the printer cannot say.
        A printer that resets the connection, or answers a query but not the
        one after the job, fails.
    type: bool
    default: true
  stall_timeout:
    description:
      - End a send the printer stops taking after this many seconds; 0 for no
        limit. printset's own limit when not given.
    type: float
  state_file:
    description:
      - The fleet store, C(printset apply --state); the default store of the
        user the module runs as when not given.
    type: path
  force:
    description:
      - Send every line, those the store says the printer has too, and past
        the NV memory limit (C(printset apply --force)).
    type: bool
    default: false
  nv_limit:
    description:
      - How many NV memory writes a printer may take a day; a printer whose
        lines to send would pass it is skipped (C(--nv-limit)). printset's
        own limit (10) when not given.
    type: int
  printset:
    description:
      - The printset program, a path or a name looked up on C(PATH).
    type: str
    default: printset
attributes:
  check_mode:
    support: full
    description:
      - A dry run of printset; the printers are asked who they are (and their
        status with C(check_status)) but nothing is set.
  diff_mode:
    support: full
    description:
      - For each printer, C(before) is the profile's lines the printer has
        and C(after) those it has once the run is done; the lines to send
        show as added.
notes:
  - The store knows what printset sent, not what the printer holds; a
    setting changed at the printer's panel or by another program is not
    seen. C(force) sends everything again.
requirements:
  - printset on the host the module runs on
"""

EXAMPLES = r"""
- name: Apply the shop's settings
  printset_apply:
    profile: "{{ playbook_dir }}/shop.profile"
    target: 192.0.2.21
  delegate_to: localhost

- name: A serial printer at 9600 baud, only when it is ready
  printset_apply:
    profile: /etc/printset/kitchen.profile
    target: /dev/ttyUSB0
    baud: 9600
    check_status: true

- name: Every printer of the play in one printset run (playbook-many.yml)
  printset_apply:
    profile: "{{ playbook_dir }}/shop.profile"
    printers: >-
      {% set out = [] %}{% for h in ansible_play_hosts_all %}{% set _ = out.append({
      'name': h, 'target': hostvars[h]['printer_target']}) %}{% endfor %}{{ out }}
  run_once: true
  delegate_to: localhost
  register: fleet
"""

RETURN = r"""
changed:
  description:
    - Whether bytes went out to a printer (a line cut short too); in check
      mode, whether the run would send. False when every line was unchanged.
  returned: always
  type: bool
sends:
  description:
    - printset's send record for each profile line, in order (the report
      schema's C(send) records); C(outcome) C(unchanged) for a line the
      printer has, C(dry run) for one the run would send, with C(writes),
      the hexadecimal bytes of each write.
  returned: when printset ran the profile for C(target)
  type: list
  elements: dict
  sample:
    - {"type": "send", "action": "print-speed", "port": "Ethernet",
       "channel": "network", "target": "192.0.2.21:9100", "rate": null,
       "bytes": 12, "sent": 12, "outcome": "confirmed", "error": null,
       "name": "printer", "where": "shop.profile:2",
       "time": "2024-05-01T09:00:00.000Z"}
printer:
  description:
    - printset's C(printer) record, how the printer ended; C(outcome) is
      C(applied), C(unchanged), C(dry run), C(failed), C(skipped),
      C(cancelled) or C(not started), C(line) and C(where) name the profile
      line it failed at and C(reason) says why; C(serial) is how the store
      knows it.
  returned: when printset ran the profile for C(target)
  type: dict
bytes:
  description: What went out to the printer; 0 in check mode.
  returned: when printset ran the profile for C(target)
  type: int
printers:
  description:
    - With C(printers), each printer's result by its name; C(changed),
      C(outcome), C(reason), C(where), C(warning), C(serial), C(bytes) and
      C(sends) as above.
  returned: when printset ran the profile for C(printers)
  type: dict
  sample:
    till-1: {"changed": true, "outcome": "applied", "reason": null,
             "where": null, "warning": null, "serial": "VP0001",
             "bytes": 20, "sends": []}
summary:
  description: printset's C(summary) record, the printers counted by outcome.
  returned: when printset ran the profile
  type: dict
diff:
  description:
    - In diff mode, for each printer the profile lines it has (C(before))
      and has once the run is done (C(after)).
  returned: in diff mode, when printset ran the profile
  type: list
  elements: dict
cmd:
  description: The printset command line that ran.
  returned: always
  type: list
  elements: str
rc:
  description: printset's exit status; 0 applied, unchanged or dry run, 1 failed or skipped, 2 a bad profile or target.
  returned: when printset ran
  type: int
stderr:
  description: printset's messages.
  returned: on failure
  type: str
"""

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule

# A printer's outcomes that are not a failure, in a run and in check mode.
DONE = {False: ("applied", "unchanged"), True: ("dry run", "unchanged")}
# Send outcomes whose bytes are on the printer, or in a dry run would be.
TAKEN = ("confirmed", "sent", "unchanged", "dry run")


def records(text):
    """The JSON records of printset's report, one a line."""
    out = []
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        try:
            out.append(json.loads(line))
        except ValueError:
            pass
    return out


def inventory_word(module, what, text):
    # The inventory splits on white space and takes "double quotes" around a
    # word; a quote or a line break inside cannot be written.
    if not text or '"' in text or "\n" in text or "\r" in text:
        module.fail_json(msg="%s %r cannot name a printer" % (what, text))
    return '"%s"' % text


def inventory_line(module, name, target, baud):
    line = "%s %s" % (inventory_word(module, "name", name), inventory_word(module, "target", target))
    if baud is not None:
        line += " --baud %d" % baud
    return line


def profile_lines(path):
    """The profile's lines by number, as written."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return {n: l.rstrip("\r\n") for n, l in enumerate(f, 1)}
    except OSError:
        return {}


def line_number(send):
    where = send.get("where") or ""
    number = where.rpartition(":")[2]
    return int(number) if number.isdigit() else None


def text_of(send, lines):
    n = line_number(send)
    return lines.get(n, send.get("where") or send.get("action") or "") if n else (send.get("action") or "")


def diff_of(printer, sends, lines):
    """The lines the printer has before the run and after it: those to send
    show as added. A line cut short is on neither side of a finished run,
    but it went out: it shows as added."""
    before = [text_of(s, lines) for s in sends if s.get("outcome") == "unchanged"]
    after = [text_of(s, lines) for s in sends if s.get("outcome") in TAKEN or int(s.get("sent") or 0) > 0]
    label = "%s (%s)" % (printer.get("name"), printer.get("target"))
    return dict(before="".join(l + "\n" for l in before), after="".join(l + "\n" for l in after),
                before_header="%s: lines it has" % label, after_header="%s: after this run" % label)


def failure_text(printer, stderr, rc):
    outcome = printer.get("outcome", "failed")
    reason = printer.get("reason") or stderr.strip() or "printset ended with status %d" % rc
    where = printer.get("where")
    if where:
        return "%s at %s: %s" % (outcome, where, reason)
    return "%s: %s" % (outcome, reason)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            profile=dict(type="path", required=True),
            target=dict(type="str"),
            baud=dict(type="int"),
            name=dict(type="str"),
            printers=dict(type="list", elements="dict", options=dict(
                name=dict(type="str", required=True),
                target=dict(type="str", required=True),
                baud=dict(type="int"),
            )),
            parallel=dict(type="int"),
            check_status=dict(type="bool", default=False),
            confirm=dict(type="bool", default=True),
            stall_timeout=dict(type="float"),
            state_file=dict(type="path"),
            force=dict(type="bool", default=False),
            nv_limit=dict(type="int"),
            printset=dict(type="str", default="printset"),
        ),
        required_one_of=[("target", "printers")],
        mutually_exclusive=[("printers", "target"), ("printers", "name"), ("printers", "baud")],
        supports_check_mode=True,
    )
    p = module.params
    check = module.check_mode
    many = p["printers"] is not None
    program = p["printset"]
    if os.sep not in program:
        found = module.get_bin_path(program)
        if not found:
            module.fail_json(msg="no program %s on PATH" % program, cmd=[program])
        program = found

    if many:
        names = [q["name"] for q in p["printers"]]
        twice = sorted({n for n in names if names.count(n) > 1})
        if twice:
            module.fail_json(msg="printers named twice: %s" % ", ".join(twice))
        if not names:
            module.exit_json(changed=False, printers={}, cmd=[], msg="no printers")
        wanted = [inventory_line(module, q["name"], q["target"], q["baud"]) for q in p["printers"]]
    else:
        names = [p["name"] or "printer"]
        wanted = [inventory_line(module, names[0], p["target"], p["baud"])]

    with tempfile.TemporaryDirectory(prefix="printset-") as folder:
        inventory = os.path.join(folder, "inventory")
        with open(inventory, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in wanted))
        cmd = [program, "apply", p["profile"], "--inventory", inventory, "--report", "json"]
        if check:
            cmd.append("--dry-run")
        if p["check_status"]:
            cmd.append("--check-status")
        if not p["confirm"]:
            cmd.append("--no-confirm")
        if p["stall_timeout"] is not None:
            cmd += ["--stall-timeout", "%.3f" % p["stall_timeout"]]
        if p["parallel"] is not None:
            cmd += ["--parallel", str(p["parallel"])]
        if p["state_file"]:
            cmd += ["--state", p["state_file"]]
        if p["force"]:
            cmd.append("--force")
        if p["nv_limit"] is not None:
            cmd += ["--nv-limit", str(p["nv_limit"])]
        rc, stdout, stderr = module.run_command(cmd, environ_update={"LC_ALL": "C.UTF-8"})

    def place(text):
        # printset names the inventory's lines in its messages: say which printer.
        for n in range(len(names), 0, -1):
            text = text.replace("%s:%d" % (inventory, n), "target" if not many else "printer %s" % names[n - 1])
        return text

    stderr = place(stderr)
    shown = [program if i == 0 else ("INVENTORY" if a == inventory else a) for i, a in enumerate(cmd)]

    found = records(stdout)
    printers = {r.get("name"): r for r in found if r.get("type") == "printer"}
    summary = next((r for r in found if r.get("type") == "summary"), None)
    result = dict(cmd=shown, rc=rc, changed=False)
    if summary is not None:
        result["summary"] = summary

    if not printers:
        # A bad profile, target or command line: nothing was sent.
        errors = [r["text"] for r in found if r.get("type") == "error" and r.get("text")]
        lines = stderr.strip().splitlines()
        if errors:
            message = "printset: " + place(errors[-1])
        elif lines:
            message = lines[-1]
        else:
            message = "printset ended with status %d and no report" % rc
        module.fail_json(msg=message, stderr=stderr, **result)

    lines = profile_lines(p["profile"])
    sends = {}
    for r in found:
        if r.get("type") == "send":
            sends.setdefault(r.get("name"), []).append(r)
    if module._diff:
        result["diff"] = [diff_of(printers[n], sends.get(n, []), lines) for n in names if n in printers]
    result["changed"] = any(r.get("changed") for r in printers.values())

    failures = []
    for n in names:
        printer = printers.get(n)
        if printer is None:
            failures.append("%s: no report" % n)
        elif printer.get("outcome") not in DONE[check]:
            failures.append((n + " " if many else "") + failure_text(printer, stderr, rc))
        elif printer.get("warning"):
            module.warn("%s: %s" % (n, printer["warning"]))
    if not failures and rc != 0:
        failures.append("printset ended with status %d: %s" % (rc, stderr.strip()))

    if many:
        result["printers"] = {
            n: dict(changed=r.get("changed"), outcome=r.get("outcome"), reason=r.get("reason"),
                    where=r.get("where"), warning=r.get("warning"), serial=r.get("serial"),
                    bytes=0 if check else r.get("bytes"), sends=sends.get(n, []))
            for n, r in printers.items()
        }
        if failures:
            module.fail_json(msg="%d of %d printers: %s" % (len(failures), len(names), "; ".join(failures)),
                             stderr=stderr, **result)
    else:
        printer = printers.get(names[0]) or next(iter(printers.values()))
        result.update(sends=sends.get(printer.get("name"), []), printer=printer,
                      bytes=0 if check else int(printer.get("bytes") or 0))
        if failures:
            module.fail_json(msg=failures[0], stderr=stderr, **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
