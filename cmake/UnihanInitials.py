#!/usr/bin/env python3
"""Writes the initial letter of every Han character that GBK holds and Unihan reads in
Mandarin (kMandarin), as C++ source. The program fills only the codes its fixed initials
table leaves at "?" from it, so keys already stored never change."""
import bz2
import sys
import unicodedata


def initial(reading):
    for ch in unicodedata.normalize("NFD", reading):
        if "a" <= ch.lower() <= "z":
            return ch.upper()
    return None


def main(readings_path, out_path):
    opener = bz2.open if readings_path.endswith(".bz2") else open
    entries = []
    with opener(readings_path, "rt", encoding="utf-8") as readings:
        for line in readings:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or fields[1] != "kMandarin":
                continue
            code = int(fields[0][2:], 16)
            letter = initial(fields[2].split()[0])
            if code > 0xFFFF or letter is None:
                continue
            try:
                if len(chr(code).encode("gbk")) != 2:
                    continue
            except UnicodeEncodeError:
                continue
            entries.append((code, letter))
    if len(entries) < 20000:
        sys.exit(f"{readings_path}: only {len(entries)} readings found; is it Unihan_Readings?")
    with open(out_path, "w", encoding="ascii") as out:
        out.write("// Generated from Unihan_Readings (kMandarin) by cmake/UnihanInitials.py.\n")
        out.write('#include "platform/PinyinUnihan.h"\n\nnamespace tessarin\n{\n\n')
        out.write("const UnihanInitial unihanInitials[] = {\n")
        for code, letter in entries:
            out.write(f"    {{0x{code:04X}, '{letter}'}},\n")
        out.write("};\n\n")
        out.write("const int unihanInitialCount = int(sizeof unihanInitials / sizeof unihanInitials[0]);\n\n")
        out.write("} // namespace tessarin\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
