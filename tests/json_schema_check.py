#!/usr/bin/env python3
"""Validates JSON documents against a JSON Schema (draft 2020-12).

usage: json_schema_check.py SCHEMA [DOCUMENT...]   (standard input when none)
Prints each error with where it is in the document; exit status 1 when any.
"""
import json
import sys

import jsonschema


def load_validator(schema_path):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def errors(validator, document):
    """Each error, with where it is in the document."""
    return [("/".join(str(p) for p in error.absolute_path) or "(document)") + ": " + error.message
            for error in sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    validator = load_validator(sys.argv[1])
    sources = sys.argv[2:] or ["-"]
    failed = False
    for source in sources:
        text = sys.stdin.read() if source == "-" else open(source, encoding="utf-8").read()
        # Numbers stay as their text's decimal value: 1.10 is a number, never a string.
        for error in errors(validator, json.loads(text)):
            print(f"{source}: {error}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
