#!/usr/bin/env python3
"""Checks the postal-code tables of data/reference (zipcode.csv, Province.csv).

Usage: check.py DATA_DIR. Prints one line per fault and exits 1 when there is any.

- every place of the mainland has a six-digit postal code and an area code of three or
  four digits starting with 0; Hong Kong, Macao and Taiwan have no postal code and the
  code dialled from the mainland (00 and three digits);
- no place name twice in one province, no name longer than its field;
- every province of zipcode.csv is a row of Province.csv with the same region, the
  regions are the seven of the region list, and the picture numbers run 1, 2, 3 ... in
  the order the provinces first appear in zipcode.csv (the order a rebuild gives them).
"""
import csv
import re
import sys
from pathlib import Path

REGIONS = {"华北", "华中", "华东", "华南", "东北", "西北", "西南"}
OUTSIDE = {"台湾省", "香港特别行政区", "澳门特别行政区"}
# Field sizes in GBK bytes.
ZIP_SIZES = {"Nation": 8, "Area": 16, "Province": 16, "Zone": 8, "city": 12, "CityAlias": 8, "TelZip": 10,
             "PostZip": 10}
PROVINCE_SIZES = {"Area": 6, "Province": 16}


def rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def size_faults(where, row, sizes):
    for field, size in sizes.items():
        if len(row[field].encode("gbk")) > size:
            yield f"{where}: {field} '{row[field]}' is longer than {size} bytes"


def check(data_dir):
    faults = []
    places = rows(data_dir / "zipcode.csv")
    provinces = rows(data_dir / "Province.csv")

    seen = set()
    order = []
    for i, row in enumerate(places, start=2):
        where = f"zipcode.csv:{i} {row['Province']} {row['city']}"
        faults += size_faults(where, row, ZIP_SIZES)
        if row["Province"] in OUTSIDE:
            if row["PostZip"] or not re.fullmatch(r"00\d{3}", row["TelZip"]):
                faults.append(f"{where}: no postal code and 00 with three digits expected")
        else:
            if not re.fullmatch(r"\d{6}", row["PostZip"]):
                faults.append(f"{where}: postal code '{row['PostZip']}' is not six digits")
            if not re.fullmatch(r"0\d{2,3}", row["TelZip"]):
                faults.append(f"{where}: area code '{row['TelZip']}' is not 0 and two or three digits")
        key = (row["Province"], row["city"])
        if key in seen:
            faults.append(f"{where}: the name is in the province twice")
        seen.add(key)
        if row["Area"] not in REGIONS:
            faults.append(f"{where}: '{row['Area']}' is not a region of the list")
        if row["Province"] not in order:
            order.append(row["Province"])

    by_name = {}
    for i, row in enumerate(provinces, start=2):
        where = f"Province.csv:{i} {row['Province']}"
        faults += size_faults(where, row, PROVINCE_SIZES)
        if row["Area"] not in REGIONS:
            faults.append(f"{where}: '{row['Area']}' is not a region of the list")
        if row["IconIndex"] != str(i - 1):
            faults.append(f"{where}: picture {row['IconIndex']}, expected {i - 1}")
        by_name[row["Province"]] = row
    if [p["Province"] for p in provinces] != order:
        faults.append("Province.csv: the provinces are not in the order of zipcode.csv")
    for place in places:
        province = by_name.get(place["Province"])
        if province and province["Area"] != place["Area"]:
            faults.append(f"zipcode.csv: {place['city']} is in {place['Area']}, its province in {province['Area']}")
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: check.py DATA_DIR", file=sys.stderr)
        return 2
    faults = check(Path(sys.argv[1]))
    for fault in faults:
        print(fault)
    if not faults:
        print("zipcode.csv and Province.csv: no fault")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
