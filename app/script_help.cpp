// The text of printset --help.
#include "app/script.h"

namespace printset {

// Returns the whole help text as one fixed string. It reads no option, environment variable or
// locale, so the same text comes back on every call. A new option, script word, exit status or
// variable has to be added to this text by hand; nothing here is built from the option table or
// from the action list.
std::string ScriptHelp() {
  // A raw string literal: the text starts with "Windows and scripts:" right after the opening
  // parenthesis and ends with the newline before the closing delimiter. Quotes and backslashes
  // need no escaping, which is why "Connect error" and "#RRGGBB" appear as written. An edit must
  // never put a closing parenthesis directly followed by a double quote inside the text, or the
  // literal ends there. The option and command descriptions are lined up in their columns by hand
  // with spaces, so a longer name means re-indenting the lines under it.
  return R"(Windows and scripts:
       printset [--service]
       printset --script FILE [--stop-on-error] [--report json]
       printset --ports

Without options printset opens its main window; --service opens it with
every panel shown.

  --script FILE    Run FILE ('-' reads standard input) against the windows,
                   which are created but not shown, and exit. Every line sends
                   exactly what the same clicks would, and waits for its send.
  --stop-on-error  End the script at the first error box, notice or
                   "Connect error".
  --report json    With --script: one JSON object per line instead of the
                   text lines: every box (kind, text, line), every send (the
                   command line's send record with the line and control),
                   prints and lists; a line that cannot run also gives a
                   "bad line" object.
  --ports          Show the device behind each port (LPT1, LPT2, COM1 ... COM8),
                   whether this user may use it and, if not, the command that
                   changes that; list the USB serial adapters and printers
                   found, with the variable that maps each to a port.

Script lines: words are separated by spaces or tabs; "#" at the start of a
line or after white space begins a comment; LF, CRLF and CR line ends and a
UTF-8 byte-order mark are fine. A control is Instance.control, the instances
being Form1, bmf, ledf, nvf and Form2:
  select Form1.dk COM3     pick the item of exactly this text (a radio group:
                           the radio button of that caption)
  type Form1.sd 1234       replace the text as typing would (a box then
                           selects no item; Form1.IPE takes an IPv4 address);
                           a text the control refuses is a line that cannot run
  tick Form1.szt           click a check box or radio button when it is not
  untick Form1.szt         in the state named, running its handler
  click Form1.Button6      press a button, hidden or not, if it is enabled
  spin Form1.UpDown1 7     set a spinner's position
  do density dark          run an action (printset actions lists them) with
                           the main window's channel, as its button would
                           (do status: the status window's exchange)
  file PATH | file cancel  the answer of the next file dialog
  print Form2.Label2       print the control's text (Form2.Label2: and its
                           colour as #RRGGBB)
  list [WINDOW]            print each control a script can name: its kind,
                           whether it shows and is enabled, its text, items
                           and the action it runs
  wait-shown WINDOW [MS]   wait until the window has opened (5000 ms at the
                           most), else the line cannot run
  wait MS                  let the event loop run for MS milliseconds

The feature panels' controls are disabled until their check box is ticked:
  tick Form1.bpck
  spin Form1.UpDown1 7
  click Form1.bpb
Decimal numbers (the black-mark offsets) are typed with the decimal
separator of the locale (LC_NUMERIC / LANG), as a user would type them.
Closing the main window (click Form1.Button7) ends the script.

Output: each information box prints "information: TEXT" and each error box
"error: TEXT" on standard output, and the script goes on. A line that cannot
run prints "script:LINE: reason" on standard error.

Exit status:
  0  every line ran and no error box, notice or "Connect error" appeared
  1  the script ran, but at least one of those appeared
  2  a line could not run (the script stops there), or the file or the
     environment is wrong

Devices: PRINTSET_LPT1, PRINTSET_LPT2, PRINTSET_COM1 ... PRINTSET_COM8 name the
device of a port; PRINTSET_NET_PORT the printer's TCP port (9100, 1 to 65535).
A PRINTSET_ variable that is set must not be empty. PRINTSET_DEBUG=1 shows
Qt's own diagnostics on standard error.
)";
}

}  // namespace printset
