#!/usr/bin/env python3
"""Makes tests/m68k/vectors/: a small sample of the public 68000 single-instruction
vectors (one file per instruction group, in the vectors' own format, so that
m68k-conformance reads it as it reads the whole set), which the suite runs on every
clone. The whole set stays optional (m68k.conformance).

    tests/m68k/make_vector_sample.py ../shared/m68000-tests tests/m68k/vectors

From each group it keeps, in file order, the first case of each operand form
(registers numbered alike) with X clear and with X set, up to CASES_PER_GROUP,
topped up in file order where a group has fewer forms: so the sample is the same
on every run and reaches each group's addressing modes and its use of X. The bus
activity is left out (its block kept, with the cycle count and no entries), which
the runner does not compare; every register and RAM word is kept whole.
"""
import os
import re
import struct
import sys

CASES_PER_GROUP = 6
FILE_MAGIC = 0x1A3F5D71
TRANSACTIONS_MAGIC = 0x456789AB
SUFFIX = ".json.bin"


def blocks(data, pos, end):
    while pos < end:
        size, magic = struct.unpack_from("<II", data, pos)
        yield pos, size, magic
        pos += size


def read_cases(path):
    data = open(path, "rb").read()
    magic, count = struct.unpack_from("<II", data, 0)
    if magic != FILE_MAGIC:
        sys.exit(f"{path}: not a test vector file")
    pos = 8
    for _ in range(count):
        size, _ = struct.unpack_from("<II", data, pos)
        yield data[pos : pos + size]
        pos += size


def case_parts(case):
    # name, initial state, final state, transactions: the blocks after the header
    return [case[p : p + s] for p, s, _ in blocks(case, 8, len(case))]


def case_name(name_block):
    (length,) = struct.unpack_from("<I", name_block, 8)
    return name_block[12 : 12 + length].decode()


def initial_x(state_block):
    (sr,) = struct.unpack_from("<I", state_block, 8 + 17 * 4)
    return bool(sr & 0x10)


def without_bus_activity(case):
    name, initial, final, transactions = case_parts(case)
    (cycles,) = struct.unpack_from("<I", transactions, 8)
    transactions = struct.pack("<IIII", 16, TRANSACTIONS_MAGIC, cycles, 0)
    body = name + initial + final + transactions
    return struct.pack("<II", 8 + len(body), struct.unpack_from("<I", case, 4)[0]) + body


def operand_form(name):
    # "001 ADDX.b -(A4), -(A2) d50c": the mnemonic and operands, registers unnumbered
    words = name.split(" ")
    return re.sub(r"([DA])[0-7]", r"\1n", " ".join(words[1:-1]))


def sample(path):
    cases = list(read_cases(path))
    chosen, seen = [], set()
    for i, case in enumerate(cases):
        parts = case_parts(case)
        key = (operand_form(case_name(parts[0])), initial_x(parts[1]))
        if key not in seen and len(chosen) < CASES_PER_GROUP:
            seen.add(key)
            chosen.append(i)
    for i in range(len(cases)):
        if len(chosen) >= CASES_PER_GROUP:
            break
        if i not in chosen:
            chosen.append(i)
    return [without_bus_activity(cases[i]) for i in sorted(chosen)]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_vector_sample.py VECTORS_DIR OUT_DIR")
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith(SUFFIX):
            os.remove(os.path.join(out, old))
    for name in sorted(os.listdir(source)):
        if not name.endswith(SUFFIX):
            continue
        cases = sample(os.path.join(source, name))
        with open(os.path.join(out, name), "wb") as f:
            f.write(struct.pack("<II", FILE_MAGIC, len(cases)))
            for case in cases:
                f.write(case)


if __name__ == "__main__":
    main()
