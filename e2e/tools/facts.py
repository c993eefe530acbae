#!/usr/bin/python3
"""The program's facts that the measuring tools need, read from the facts file
the build writes (cmake/RelayFacts.cmake): the noise gate's level and the
format table. The tools take them from here and state neither themselves.

The file is the one named by the environment variable OSTRELLE_FACTS (the
tests set it to build/PRESET/ostrelle-facts.txt), or by --facts FILE.

  facts.py [--facts FILE] gate       the gate's level: a block whose largest
                                     sample reaches it is played
  facts.py [--facts FILE] rows       each row of the format table, one a line:
                                     "ROW CHANNELS RATE BITS TEXT"
  facts.py [--facts FILE] row N      "CHANNELS RATE BITS" of row N; exits 1
                                     when the table has no row N
  facts.py [--facts FILE] rates      the table's sample rates, each once,
                                     highest first
"""

import argparse
import os
import sys
from typing import NamedTuple

ENV = "OSTRELLE_FACTS"


class Format(NamedTuple):
    row: int
    channels: int
    rate: int
    bits: int
    text: str


class Facts(NamedTuple):
    gate: int
    formats: list

    def row(self, n):
        """Row n of the format table, or None."""
        return next((f for f in self.formats if f.row == n), None)


def path_from_env():
    path = os.environ.get(ENV)
    if not path:
        raise SystemExit(f"{ENV} is not set: it names the facts file the build writes, "
                         "build/PRESET/ostrelle-facts.txt")
    return path


def read(path=None):
    """The facts in PATH (default: the file OSTRELLE_FACTS names)."""
    path = path or path_from_env()
    gate, formats = None, []
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise SystemExit(f"cannot read the facts file: {e}")
    for line in lines:
        words = line.split(maxsplit=5)
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "gate" and len(words) == 2 and gate is None:
            gate = int(words[1])
        elif words[0] == "format" and len(words) == 6:
            row, channels, rate, bits = map(int, words[1:5])
            if row != len(formats):
                raise SystemExit(f"{path}: format row {row} out of order")
            formats.append(Format(row, channels, rate, bits, words[5]))
        else:
            raise SystemExit(f"{path}: a line of no known form: {line!r}")
    if gate is None or not formats:
        raise SystemExit(f"{path}: no gate level or no format row")
    return Facts(gate, formats)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--facts")
    sub = p.add_subparsers(dest="command", required=True)
    sub.add_parser("gate")
    sub.add_parser("rows")
    r = sub.add_parser("row")
    r.add_argument("n", type=int)
    sub.add_parser("rates")
    args = p.parse_args()
    facts = read(args.facts)
    if args.command == "gate":
        print(facts.gate)
    elif args.command == "rows":
        for f in facts.formats:
            print(f.row, f.channels, f.rate, f.bits, f.text)
    elif args.command == "row":
        f = facts.row(args.n)
        if f is None:
            print(f"the format table has no row {args.n}", file=sys.stderr)
            return 1
        print(f.channels, f.rate, f.bits)
    else:
        print(*sorted({f.rate for f in facts.formats}, reverse=True), sep="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
