#!/usr/bin/python3
# Applies a printset profile to one printer through the printset command line.

DOCUMENTATION = r"""
---
module: printset_apply
short_description: Apply a printset profile to a receipt printer
description:
  - Runs C(printset apply PROFILE) for one printer, with C(--report json), and
    returns what was sent.
  - Each line of the profile is one send, exactly as C(printset LINE) makes it.
    The whole profile is checked before anything is sent.
  - printset runs where the module runs; run the task with a local
    connection, or delegate it to localhost, when the printers are reached
    from the control machine.
  - In check mode the profile is applied as a dry run, C(printset apply
    --dry-run); nothing is sent and C(sends) carries the bytes each line would
    send.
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
    type: str
    required: true
  baud:
    description:
      - The serial line rate; serial targets only.
    type: int
  check_status:
    description:
      - Ask the printer's status first and fail without sending when it
        cannot print (paper end, cover open, offline, an error), naming its
        conditions. Near the end of its paper a printer still prints: the
        profile is applied and the task warns. An unreachable printer fails.
        Not asked in check mode.
    type: bool
    default: false
  confirm:
    description:
      - Follow the last line, and every line that writes the printer's NV
        memory, with a status query the printer answers only once it has
        read everything before it; each such send is then C(confirmed), or
        C(sent) with a note where the printer cannot say. A printer that
        resets the connection, or answers a query but not the one after the
        job, fails.
    type: bool
    default: true
  stall_timeout:
    description:
      - End a send the printer stops taking after this many seconds; 0 for no
        limit. printset's own limit when not given.
    type: float
  name:
    description:
      - The printer's name in printset's records.
    type: str
    default: printer
  printset:
    description:
      - The printset program, a path or a name looked up on C(PATH).
    type: str
    default: printset
notes:
  - Printers keep no record printset could compare with, so every run that
    sends something reports C(changed); in check mode C(changed) says whether
    the run would send.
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
"""

RETURN = r"""
sends:
  description:
    - printset's send record for each profile line that ran, in order (the
      report schema's C(send) records); in check mode each carries
      C(writes), the hexadecimal bytes of each write.
  returned: when printset ran the profile
  type: list
  elements: dict
  sample:
    - {"type": "send", "action": "print-speed", "port": "Ethernet",
       "channel": "network", "target": "192.0.2.21:9100", "rate": null,
       "bytes": 5, "sent": 5, "outcome": "sent", "error": null,
       "name": "printer"}
printer:
  description:
    - printset's C(printer) record, how the printer ended; C(outcome) is
      C(applied), C(failed) or C(skipped), C(line) and C(where) name the
      profile line it failed at and C(reason) says why.
  returned: when printset ran the profile
  type: dict
bytes:
  description: What went out to the printer; 0 in check mode.
  returned: when printset ran the profile
  type: int
cmd:
  description: The printset command line that ran.
  returned: always
  type: list
  elements: str
rc:
  description: printset's exit status; 0 applied, 1 failed or skipped, 2 a bad profile or target.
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


def main():
    module = AnsibleModule(
        argument_spec=dict(
            profile=dict(type="path", required=True),
            target=dict(type="str", required=True),
            baud=dict(type="int"),
            check_status=dict(type="bool", default=False),
            confirm=dict(type="bool", default=True),
            stall_timeout=dict(type="float"),
            name=dict(type="str", default="printer"),
            printset=dict(type="str", default="printset"),
        ),
        supports_check_mode=True,
    )
    p = module.params
    program = p["printset"]
    if os.sep not in program:
        found = module.get_bin_path(program)
        if not found:
            module.fail_json(msg="no program %s on PATH" % program, cmd=[program])
        program = found

    line = "%s %s" % (inventory_word(module, "name", p["name"]), inventory_word(module, "target", p["target"]))
    if p["baud"] is not None:
        line += " --baud %d" % p["baud"]

    with tempfile.TemporaryDirectory(prefix="printset-") as folder:
        inventory = os.path.join(folder, "inventory")
        with open(inventory, "w", encoding="utf-8") as f:
            f.write(line + "\n")
        cmd = [program, "apply", p["profile"], "--inventory", inventory, "--report", "json"]
        if module.check_mode:
            cmd.append("--dry-run")
        if p["check_status"]:
            cmd.append("--check-status")
        if not p["confirm"]:
            cmd.append("--no-confirm")
        if p["stall_timeout"] is not None:
            cmd += ["--stall-timeout", "%.3f" % p["stall_timeout"]]
        rc, stdout, stderr = module.run_command(cmd, environ_update={"LC_ALL": "C.UTF-8"})
        # printset names the inventory's line in its messages: say target.
        stderr = stderr.replace(inventory + ":1", "target")
    shown = [program if i == 0 else ("INVENTORY" if a == inventory else a) for i, a in enumerate(cmd)]

    found = records(stdout)
    sends = [r for r in found if r.get("type") == "send"]
    printer = next((r for r in found if r.get("type") == "printer"), None)
    result = dict(cmd=shown, rc=rc, changed=False)

    if printer is None:
        # A bad profile, target or command line: nothing was sent.
        errors = [r["text"] for r in found if r.get("type") == "error" and r.get("text")]
        lines = stderr.strip().splitlines()
        if errors:
            message = "printset: " + errors[-1].replace(inventory + ":1", "target")
        elif lines:
            message = lines[-1]
        else:
            message = "printset ended with status %d and no report" % rc
        module.fail_json(
            msg=message,
            stderr=stderr,
            **result
        )

    # A dry run's records count what would have gone out.
    sent = sum(int(r.get("sent") or 0) for r in sends if r.get("outcome") in ("confirmed", "sent"))
    planned = sum(int(r.get("bytes") or 0) for r in sends)
    result.update(sends=sends, printer=printer, bytes=sent)
    # A failed printer may have taken some lines before it stopped.
    result["changed"] = planned > 0 if module.check_mode else sent > 0

    done = "dry run" if module.check_mode else "applied"
    if rc != 0 or printer.get("outcome") != done:
        outcome = printer.get("outcome", "failed")
        reason = printer.get("reason") or stderr.strip() or "printset ended with status %d" % rc
        where = printer.get("where")
        if where:
            reason = "%s at %s: %s" % (outcome, where, reason)
        else:
            reason = "%s: %s" % (outcome, reason)
        module.fail_json(msg=reason, stderr=stderr, **result)

    if printer.get("warning"):
        module.warn("%s: %s" % (p["name"], printer["warning"]))
    module.exit_json(**result)


if __name__ == "__main__":
    main()
