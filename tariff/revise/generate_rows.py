#!/usr/bin/env python3
"""Writes the built-in rows of the two scratch tables of tariff-revise.

tarifa2022_1.txt  "old new rate"  one split pair per line, ascending old code
tarifa2022_2.txt  "code rate"     one rate change per line, ascending code

The output is fully determined by the tables below and the fixed seed, so
running the script again reproduces both files byte for byte.
"""

import os
import random
from collections import Counter

SEED = 20220101

# --------------------------------------------------------------------------
# tarifa2022_1: 86 eight-digit subheadings, each split into two ten-digit
# codes.  The national suffix of the old code is "00" unless listed here.
# --------------------------------------------------------------------------
SPLIT_SUBHEADINGS = [
    "20029091", "20052080", "20057000", "20079939", "20091998",
    "21069098",
    "22029919", "22030010", "22042179", "22060059", "22089048",
    "39172390", "39199080", "39206219", "39211390", "39232100",
    "39241000", "39249000", "39259080", "39262000", "39269097",
    "40111000", "40112090", "40159000", "40169300", "40169997",
    "44091018", "44152020", "44182050", "44189900",
    "48114190", "48191000", "48201030", "48211010", "48239085",
    "61046300", "61051000", "61091000", "61103099", "61152100",
    "62034231", "62046231", "62052000", "62111100",
    "63029100",
    "64029998", "64035995", "64039996", "64041990",
    "72142000", "72171010",
    "73089098", "73181595", "73211110", "73239300", "73269098",
    "84151090", "84152000", "84181080", "84186100", "84213920",
    "84248970", "84433210", "84713000", "84714900", "84798997",
    "84818099",
    "85044090", "85161080", "85165000", "85176200", "85285900",
    "85366990", "85371091", "85444290",
    "87082990", "87089997",
    "94016100", "94017100", "94032080", "94036090", "94042990",
    "96032100", "96081010", "96091010", "96121010",
]

# Old codes whose national suffix is not "00".
OLD_SUFFIX = {
    "39269097": "90",
    "73269098": "90",
    "84152000": "90",
    "84798997": "90",
    "84713000": "10",
}
# national suffix of the old code -> suffixes of its two new codes
NEW_SUFFIXES = {"00": ("10", "90"), "90": ("91", "99"), "10": ("11", "19")}
# These two keep the old code as their first new code.
KEEPS_OLD = {"73269098": ("90", "99"), "84152000": ("90", "99")}

# Rates that are fixed for these new codes.
FIXED_1 = {
    "2002909110": "25", "2002909190": "50",
    "7326909890": "2.7", "7326909899": "10",
    "8415200090": "2.7", "8415200099": "5",
    "9612101010": "2.7", "9612101090": "15",
}
# How often each rate occurs in the whole table (fixed rows included).
RATES_1 = {
    "15": 34, "2.7": 21, "10": 16, "0": 12, "5": 11,
    "20": 10, "25": 8, "30": 6, "35": 2, "40": 2, "50": 2,
    "3.7": 10, "6.5": 10, "7.5": 8, "1.7": 7, "4.5": 7, "12": 6,
}

# Usual rates by chapter, most usual first.
AGRI = ["50", "40", "35", "30", "25", "20"]
GOODS = ["15", "10", "5", "2.7", "0", "6.5", "7.5", "3.7", "1.7", "4.5", "12"]
WEAR = ["15", "20", "25", "30", "35", "12", "10"]
STEEL = ["10", "5", "0", "2.7", "15", "6.5", "7.5", "3.7"]
MACHINES = ["2.7", "0", "5", "10", "1.7", "3.7", "4.5", "6.5", "7.5", "15"]
FURNITURE = ["15", "10", "20", "5", "2.7", "12"]


def usual_rates(code):
    chapter = int(code[:2])
    if chapter <= 24:
        return AGRI
    if 61 <= chapter <= 64:
        return WEAR
    if 72 <= chapter <= 73:
        return STEEL
    if 84 <= chapter <= 87:
        return MACHINES
    if chapter >= 94:
        return FURNITURE
    return GOODS


def pick(rng, pool, wanted, avoid):
    """Draws a rate still in `pool`, preferring those in `wanted`; never
    `avoid` (the sibling's rate) while another rate is left."""
    left = [r for r, n in pool.items() if n > 0 and r != avoid]
    if not left:
        left = [r for r, n in pool.items() if n > 0]
    preferred = [r for r in left if r in wanted]
    if preferred:
        # the earlier a rate stands in `wanted`, the likelier it is drawn
        choice = preferred
        weights = [pool[r] * (len(wanted) - wanted.index(r)) for r in choice]
    else:
        choice = left
        weights = [pool[r] for r in choice]
    rate = rng.choices(choice, weights=weights)[0]
    pool[rate] -= 1
    return rate


def split_rows(rng):
    pairs = []
    for sub in SPLIT_SUBHEADINGS:
        old = sub + OLD_SUFFIX.get(sub, "00")
        suffixes = KEEPS_OLD.get(sub) or NEW_SUFFIXES[old[8:]]
        pairs.append((old, [sub + s for s in suffixes]))
    pairs.sort()

    pool = Counter(RATES_1)
    rate = dict(FIXED_1)
    for r in FIXED_1.values():
        pool[r] -= 1
    assert all(n >= 0 for n in pool.values())

    open_codes = [(old, new, news) for old, news in pairs
                  for new in news if new not in rate]
    rng.shuffle(open_codes)
    # Narrow groups first, so the high rates go where they are usual.
    order = [AGRI, WEAR, FURNITURE, STEEL, MACHINES, GOODS]
    open_codes.sort(key=lambda row: order.index(usual_rates(row[0])))
    for old, new, news in open_codes:
        sibling = rate.get(news[0] if new == news[1] else news[1])
        rate[new] = pick(rng, pool, usual_rates(old), sibling)
    assert sum(pool.values()) == 0

    return [(old, new, rate[new]) for old, news in pairs for new in news]


# --------------------------------------------------------------------------
# tarifa2022_2: codes whose duty rate changes.  Six-digit subheadings and
# the eight-digit extensions drawn for them.
# --------------------------------------------------------------------------
FIXED_2 = {
    "2711210000": "0", "2807000000": "3", "5208221900": "8",
    "9401999000": "2.7", "9607190000": "7.7",
}
RATE_CODE_SUBHEADINGS = [
    # chemicals, plastics, rubber, leather, wood, paper
    "281511", "283620", "283911", "290511", "291521", "293629", "294190",
    "320890", "321410", "330499", "330510", "330720", "340220", "340600",
    "350610", "380894", "382499", "390110", "390760", "391590", "391721",
    "392010", "392190", "392210", "392490", "400821", "401012", "401390",
    "401693", "420212", "420222", "420292", "420310", "440710", "441112",
    "441899", "442199", "480256", "481810", "481920", "482090",
    # textiles
    "500720", "510711", "511219", "520100", "520511", "520812", "520822",
    "520852", "521011", "521152", "530911", "540233", "540710", "540752",
    "550320", "550951", "551219", "551311", "560314", "560811", "570242",
    "570330", "580110", "580421", "580632", "590390", "600122", "600622",
    "610220", "610342", "610442", "610462", "610510", "610610", "610711",
    "610821", "610910", "611020", "611120", "611241", "611595", "611710",
    "620193", "620213", "620342", "620343", "620462", "620520", "620630",
    "620821", "621010", "621132", "621143", "621210", "621420", "621710",
    "630140", "630221", "630260", "630291", "630392", "630532", "630622",
    "630790", "631010",
    # footwear, stone, ceramics, glass, metals
    "640219", "640299", "640391", "640419", "640590", "640610", "680221",
    "681091", "690721", "691110", "691200", "701337", "701349", "701399",
    "720839", "721049", "721420", "722830", "730441", "730630", "730890",
    "731210", "731700", "731815", "732111", "732393", "732399", "760429",
    "761090", "761519", "820130", "820559", "821191", "830140", "830241",
    "831000",
    # machinery, vehicles, instruments, seats
    "840991", "841330", "841459", "841821", "842211", "842381", "843149",
    "845011", "846721", "847150", "848210", "848340", "850440", "850811",
    "851310", "851640", "851660", "852872", "853710", "853931", "854449",
    "870899", "871200", "900410", "901890", "902511", "903180", "940161",
    "940171", "940180", "940191",
]
CN_EXTENSIONS = ["00", "10", "90", "19", "80", "30", "99", "20"]
ROWS_2 = 172
# How often each rate occurs in the whole table (fixed rows included).
RATES_2 = {
    "8": 45, "2.7": 28, "1.7": 17, "3.7": 16, "0": 12,
    "3": 9, "7.7": 8, "6.5": 8, "4.5": 7, "5": 7, "2": 6, "6.3": 5, "4": 4,
}
TEXTILE_EIGHTS = 38          # rows at 8 in chapters 50-63, 5208221900 included


def is_textile(code):
    return 50 <= int(code[:2]) <= 63


def rate_rows(rng, split):
    # A subheading split by the first table is left out here altogether.
    # A subheading appears either as a code of its own ("..0000") or
    # through its eight-digit codes, never both.
    split_subheadings = {old[:6] for old, _, _ in split}
    candidates = []
    for sub in RATE_CODE_SUBHEADINGS:
        if sub in split_subheadings:
            continue
        fixed = [code for code in FIXED_2 if code[:6] == sub]
        if fixed:
            if fixed[0][6:8] != "00":
                ext = rng.choice([e for e in CN_EXTENSIONS
                                  if e not in ("00", fixed[0][6:8])])
                candidates.append(sub + ext + "00")
        elif rng.random() < 0.4:
            candidates.append(sub + "0000")
        else:
            for ext in rng.sample(CN_EXTENSIONS[1:], 2):
                candidates.append(sub + ext + "00")
    codes = set(FIXED_2)
    codes.update(rng.sample(sorted(candidates), ROWS_2 - len(FIXED_2)))
    codes = sorted(codes)
    assert len(codes) == ROWS_2

    pool = Counter(RATES_2)
    rate = dict(FIXED_2)
    for r in FIXED_2.values():
        pool[r] -= 1

    textile = [c for c in codes if is_textile(c) and c not in rate]
    other = [c for c in codes if not is_textile(c) and c not in rate]
    eights = rng.sample(textile, TEXTILE_EIGHTS - 1)
    eights += rng.sample(other, pool["8"] - len(eights))
    for code in eights:
        rate[code] = "8"
    pool["8"] = 0

    rest = [c for c in codes if c not in rate]
    spread = [r for r, n in sorted(pool.items()) for _ in range(n)]
    rng.shuffle(spread)
    assert len(spread) == len(rest)
    rate.update(zip(rest, spread))

    return [(code, rate[code]) for code in codes]


def main():
    rng = random.Random(SEED)
    split = split_rows(rng)
    changes = rate_rows(rng, split)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "tarifa2022_1.txt"), "w",
              encoding="ascii", newline="\n") as out:
        out.writelines(f"{o} {n} {r}\n" for o, n, r in split)
    with open(os.path.join(here, "tarifa2022_2.txt"), "w",
              encoding="ascii", newline="\n") as out:
        out.writelines(f"{c} {r}\n" for c, r in changes)


if __name__ == "__main__":
    main()
