#!/usr/bin/env python3
"""The JSON Schema of kalderyn-cli's document holds what the document promises: a
document the built program makes passes, and each way of breaking a promise fails:
a figure written as a string, a key that is not snake_case, a state word that is not
one of its words, a key the schema does not list, a schema number other than 4.

usage: cli_json_schema.py KALDERYN_CLI SCHEMA CHECK_SCRIPT
"""
import copy
import importlib.util
import json
import os
import subprocess
import sys
import tempfile

cli, schema, check = sys.argv[1:4]
# The checker's own code, loaded once: each case is checked in this process.
spec = importlib.util.spec_from_file_location("json_schema_check", check)
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)
validator = checker.load_validator(schema)

with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as home:
    for name, size in (("a.bin", 300000), ("b.bin", 3000000)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"k" * size)
    # Folders of its own: the run keeps its results there, never in the user's history.
    run = subprocess.run([cli, "--json", "--tests", "2", "--search", folder], capture_output=True,
                         env=dict(os.environ, LC_ALL="C.UTF-8", XDG_DATA_HOME=os.path.join(home, "data"),
                                  XDG_CONFIG_HOME=os.path.join(home, "config")))
assert run.returncode in (0, 3), run.stderr
document = json.loads(run.stdout)


def problems(doc):
    # Through the JSON text, as a reader of the document gets it.
    said = checker.errors(validator, json.loads(json.dumps(doc)))
    return (1 if said else 0), "\n".join(said)


def broken(change):
    doc = copy.deepcopy(document)
    change(doc)
    return doc


status, said = problems(document)
failures = []
if status != 0:
    failures.append("the program's document fails: " + said)

test = document["tests"][0]
cases = [
    ("schema 3", lambda d: d.update(schema=3)),
    ("a figure as a string", lambda d: d["tests"][0].update(x=str(test.get("x")))),
    ("bytes as a string", lambda d: d["tests"][0].update(bytes=str(test["bytes"]))),
    ("a camelCase key", lambda d: d["search"].update(FoundMask=d["search"].pop("found_mask"))),
    ("a state word not in the list", lambda d: d["tests"][0].update(outcome="timed")),
    ("a search outcome not in the list", lambda d: d["search"].update(outcome="partial")),
    ("a key the schema does not list", lambda d: d["tests"][0]["files"][0].update(extra=1)),
    ("a missing key", lambda d: d["tests"][0].pop("outcome")),
    ("measured with no speed", lambda d: d["tests"][0].update(outcome="measured", timed=False, ko_s=None)),
]
for name, change in cases:
    status, said = problems(broken(change))
    if status == 0:
        failures.append(f"{name}: accepted")
    else:
        print(f"{name}: refused: {said.strip().splitlines()[0]}")

for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)
