# The shop's receipt printers: fast, dark print.
print-speed 300
density dark
