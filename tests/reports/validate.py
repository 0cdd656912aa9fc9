#!/usr/bin/python3
"""Checks JSON Lines against printset's report schema: validate.py SCHEMA FILE.
Prints each record that does not validate, with the reason, and exits 1."""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
bad = 0
with open(sys.argv[2], encoding="utf-8") as lines:
    for number, line in enumerate(lines, 1):
        record = json.loads(line)
        errors = list(validator.iter_errors(record))
        if errors:
            bad += 1
            best = jsonschema.exceptions.best_match(errors)
            print(f"{number}: {line.strip()}\n   {best.message}")
sys.exit(1 if bad else 0)
