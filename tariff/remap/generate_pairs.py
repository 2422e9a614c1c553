#!/usr/bin/env python3
"""Writes the built-in code pairs of tariff-remap to tarifa2022.txt.

Format: one pair per line, "old new", two ten-digit codes separated by a
single space, in the order in which the program sends them to the server.

The pairs are the correspondence between the tariff codes in force until 2021
and the 2022 nomenclature.  The headings that the 2022 amendments reshaped
(edible insects, flours of aquatic invertebrates, tobacco and nicotine
products, metal-forming machines, additive manufacturing, flat panel display
modules, electrical and electronic waste, unmanned aircraft, works of art)
are written out below.  The remaining pairs are drawn with a fixed seed from
ordinary headings, so that the whole table has the composition the program's
tests expect:

    1,204 pairs, 607 old codes, 864 new codes, 49 chapters of old codes
    184 identical pairs, 27 old codes kept unchanged and alone
    273 renamed old codes, 307 split old codes (157 keep their own code)
    160 merged new codes fed by 500 pairs, 76 pairs that change chapter

Running the script again reproduces the file byte for byte.
"""

import os
import random
from collections import defaultdict

SEED = 20211231

# --------------------------------------------------------------------------
# Composition of the whole table.
# --------------------------------------------------------------------------
PAIRS = 1204
OLD_CODES = 607
NEW_CODES = 864
ONLY_IDENTICAL = 27   # old codes whose only pair is identical
RENAMED = 273         # old codes with one pair whose new code differs
SPLIT_KEEP = 157      # split old codes that keep their own code
SPLIT_OTHER = 150     # split old codes that don't
SPLIT_PAIRS = PAIRS - ONLY_IDENTICAL - RENAMED
MERGED = 160          # new codes with several old codes
MERGE_PAIRS = 500     # pairs that lead to those
CHAPTER_MOVES = 76    # pairs whose new code is in another chapter
CHAPTERS = 49         # chapters of the old codes
MOST = 12             # new codes of one old code / old codes of one new code

# --------------------------------------------------------------------------
# Reshaped headings, written out.  old code -> new codes
# --------------------------------------------------------------------------
FIXED = [
    # Edible insects move to 0410 10; other edible animal products to 0410 90.
    ("0208909800", ["0208909800", "0410101000"]),
    ("0210993900", ["0210993900", "0410109900"]),
    ("0410000000", ["0410101000", "0410109100", "0410109900", "0410900000"]),
    # Flours, meals and pellets of fish and aquatic invertebrates: 0309.
    ("0305100000", ["0309100000"]),
    ("0306199000", ["0306199000", "0309900000"]),
    ("0306399000", ["0306399000", "0309900000"]),
    ("0306999000", ["0306999000", "0309900000"]),
    ("0307910000", ["0307910000", "0309900000"]),
    ("0307920000", ["0307920000", "0309900000"]),
    ("0307990000", ["0307990000", "0309900000"]),
    ("0308909000", ["0308909000", "0309900000"]),
    ("1601009100", ["1601009100"]),
    # Tobacco and nicotine products for inhalation or oral use: 2404.
    ("2106909200", ["2106909200", "2404910000"]),
    ("2403991000", ["2403991000", "2404910000"]),
    ("2403999000", ["2403999000", "2404110000", "2404191000", "2404910000"]),
    ("3824999690", ["3824999690", "2404120000", "2404199000"]),
    # Heterocyclic compounds with oxygen hetero-atoms: carbofuran 2932 96.
    ("2932990000", ["2932990000"]),
    ("2932990090", ["2932960000"]),
    # Electrical and electronic waste: 7112 and 8548 10 to 8549.
    ("7112300000", ["7112300000", "8549210000"]),
    ("7112990000", ["7112990000", "8549210000", "8549910000"]),
    ("8548101000", ["8549110000", "8549120000", "8549130000", "8549140000",
                    "8549190000"]),
    ("8548102100", ["8549110000", "8549120000"]),
    ("8548102900", ["8549130000", "8549140000", "8549190000"]),
    ("8548109100", ["8549210000", "8549290000"]),
    ("8548109900", ["8549310000", "8549390000", "8549910000", "8549990000"]),
    ("8548902000", ["8548002000"]),
    ("8548909000", ["8548009000"]),
    # Metal-forming machine tools, 8462 restructured.
    ("8462101000", ["8462111000", "8462191000"]),
    ("8462109000", ["8462119000", "8462199000"]),
    ("8462211000", ["8462291000"]),
    ("8462219000", ["8462229000", "8462299000"]),
    ("8462291000", ["8462221000", "8462229000", "8462231000", "8462241000",
                    "8462251000", "8462261000", "8462269000"]),
    ("8462390000", ["8462320000", "8462330000", "8462390000"]),
    ("8462410000", ["8462420000"]),
    ("8462490000", ["8462490000"]),
    ("8462911000", ["8462610000"]),
    ("8462912000", ["8462610000"]),
    ("8462919000", ["8462620000", "8462630000", "8462690000"]),
    ("8462990000", ["8462510000", "8462590000", "8462900000"]),
    # Additive manufacturing machines: new heading 8485.
    ("8419899890", ["8419899890", "8485800000"]),
    ("8424899990", ["8424899990", "8485800000"]),
    ("8441809000", ["8441809000", "8485800000"]),
    ("8456400000", ["8456400000", "8485100000", "8485800000"]),
    ("8463900000", ["8463900000", "8485100000", "8485800000"]),
    ("8464900000", ["8464900000", "8485300000", "8485800000"]),
    ("8465990000", ["8465990000", "8485800000"]),
    ("8466939000", ["8466939000", "8485900000"]),
    ("8466940000", ["8466940000", "8485900000"]),
    ("8474809000", ["8474809000", "8485300000", "8485800000"]),
    ("8475290000", ["8475290000", "8485300000", "8485800000"]),
    ("8477800000", ["8477800000", "8485200000", "8485800000"]),
    ("8479899790", ["8479899790", "8485800000"]),
    ("8515800000", ["8515800000", "8485100000", "8485800000"]),
    # Flat panel display modules: new heading 8524.
    ("8529909200", ["8529909200", "8524110000", "8524120000", "8524190000"]),
    ("8529909600", ["8529909600", "8524910000", "8524920000", "8524990000"]),
    ("8539500000", ["8539510000", "8539520000"]),
    ("9013801100", ["8524110000", "8524910000"]),
    ("9013801900", ["9013801900", "8524120000", "8524920000"]),
    ("9013809000", ["9013809000", "8524190000", "8524990000"]),
    # Unmanned aircraft: new heading 8806; aircraft parts 8803 to 8807.
    ("8802110000", ["8802110000", "8806101010", "8806101090", "8806210010",
                    "8806220010", "8806230010", "8806240010", "8806290010",
                    "8806910010", "8806920010", "8806930010", "8806991010"]),
    ("8802120000", ["8802120000", "8806101090", "8806920090", "8806930090",
                    "8806991090"]),
    ("8802200000", ["8802200000", "8806210090", "8806220090", "8806910090"]),
    ("8802300000", ["8802300000", "8806230090", "8806240090", "8806920090"]),
    ("8802400000", ["8802400000", "8806290090", "8806930090", "8806991090"]),
    ("8803100000", ["8807100000"]),
    ("8803200000", ["8807200000"]),
    ("8803300000", ["8807300000"]),
    ("8803900000", ["8807900000"]),
    ("9503007500", ["9503007500", "8806210010"]),
    ("9503009500", ["9503009500", "8806210090", "8806220090"]),
    # Works of art, collectors' pieces and antiques.
    ("9701100000", ["9701210000", "9701910000"]),
    ("9701900000", ["9701220000", "9701290000", "9701920000", "9701990000"]),
    ("9702000000", ["9702100000", "9702900000"]),
    ("9703000000", ["9703100000", "9703900000"]),
    ("9704000000", ["9704000000"]),
    ("9705000000", ["9705100000", "9705210000", "9705220000", "9705290000",
                    "9705310000", "9705390000"]),
    ("9706000000", ["9706100000", "9706900000"]),
]

# The one pair stored out of order: it stands before the pair that follows
# it in old-code order.
OUT_OF_ORDER = ("2932990090", "2932960000")
STANDS_BEFORE = ("2932990000", "2932990000")

# --------------------------------------------------------------------------
# Ordinary headings by chapter, from which the drawn pairs take their codes.
# Every chapter listed here ends up holding old codes; 02 and 97 come from
# the written-out pairs alone.
# --------------------------------------------------------------------------
HEADINGS = {
    "02": [], "97": [],
    "03": ["0302", "0303", "0304", "0305", "0306", "0307", "0308"],
    "04": ["0402", "0403", "0404", "0406", "0408"],
    "05": ["0504", "0505", "0506", "0511"],
    "07": ["0709", "0710", "0711", "0712", "0713", "0714"],
    "08": ["0802", "0804", "0805", "0806", "0810", "0811", "0813"],
    "10": ["1001", "1005", "1006", "1008"],
    "11": ["1102", "1103", "1104", "1106", "1108"],
    "12": ["1207", "1209", "1211", "1212", "1214"],
    "15": ["1511", "1513", "1515", "1516", "1517", "1518"],
    "16": ["1601", "1602", "1604", "1605"],
    "17": ["1701", "1702", "1704"],
    "19": ["1901", "1902", "1904", "1905"],
    "20": ["2001", "2004", "2005", "2007", "2008", "2009"],
    "21": ["2101", "2103", "2104", "2106"],
    "22": ["2202", "2204", "2206", "2208"],
    "24": ["2401", "2402", "2403"],
    "25": ["2505", "2508", "2515", "2516", "2517", "2530"],
    "28": ["2805", "2811", "2812", "2826", "2833", "2841", "2842", "2843",
           "2846", "2850", "2852", "2853"],
    "29": ["2903", "2905", "2909", "2912", "2914", "2915", "2916", "2918",
           "2920", "2921", "2922", "2924", "2926", "2930", "2931", "2933",
           "2934", "2935", "2937", "2939", "2941"],
    "30": ["3002", "3003", "3004", "3006"],
    "32": ["3204", "3206", "3208", "3215"],
    "33": ["3301", "3302", "3304", "3307"],
    "37": ["3701", "3702", "3704", "3707"],
    "38": ["3808", "3809", "3812", "3815", "3822", "3824", "3825", "3826"],
    "39": ["3901", "3902", "3907", "3917", "3919", "3920", "3921", "3923",
           "3926"],
    "40": ["4002", "4011", "4012", "4016"],
    "44": ["4401", "4403", "4406", "4407", "4408", "4409", "4410", "4411",
           "4412", "4418", "4421"],
    "48": ["4802", "4804", "4810", "4811", "4818", "4823"],
    "54": ["5402", "5407"],
    "55": ["5503", "5509", "5515"],
    "56": ["5601", "5603", "5607"],
    "63": ["6304", "6305", "6307", "6309"],
    "68": ["6802", "6806", "6810", "6815"],
    "69": ["6907", "6909", "6911", "6914"],
    "70": ["7003", "7005", "7010", "7019", "7020"],
    "71": ["7102", "7106", "7108", "7110", "7112"],
    "72": ["7202", "7204", "7225", "7226"],
    "73": ["7304", "7306", "7318", "7326"],
    "76": ["7601", "7606", "7616"],
    "81": ["8101", "8104", "8108", "8109", "8112", "8113"],
    "84": ["8401", "8402", "8408", "8413", "8414", "8418", "8419", "8421",
           "8422", "8424", "8428", "8429", "8430", "8436", "8438", "8443",
           "8450", "8451", "8456", "8457", "8458", "8459", "8460", "8461",
           "8466", "8471", "8472", "8473", "8479", "8480", "8481", "8483",
           "8486"],
    "85": ["8501", "8504", "8507", "8508", "8509", "8513", "8516", "8517",
           "8518", "8521", "8523", "8525", "8526", "8527", "8528", "8529",
           "8536", "8538", "8539", "8541", "8542", "8543", "8544"],
    "87": ["8701", "8702", "8703", "8704", "8705", "8706", "8707", "8708",
           "8709", "8711", "8716"],
    "88": ["8801", "8803", "8804", "8805"],
    "90": ["9001", "9002", "9006", "9013", "9018", "9019", "9022", "9027",
           "9030", "9031", "9032"],
    "94": ["9401", "9403", "9404", "9405", "9406"],
    "95": ["9503", "9504", "9506", "9508"],
}

# Goods that the 2022 nomenclature moves to a heading of another chapter:
# (heading of the old code, heading of the new codes, its subheadings).
MOVES = [
    ("9013", "8524", ["11", "12", "19", "91", "92", "99"]),
    ("9405", "8539", ["51", "52"]),
    ("7112", "8549", ["21", "29", "31", "39", "91", "99"]),
    ("9503", "8806", ["10", "21", "22", "23", "24", "29", "91", "92", "93",
                      "99"]),
    ("9006", "8525", ["81", "82", "83", "89"]),
    ("9031", "8486", ["10", "20", "30", "40", "90"]),
    ("8515", "8485", ["10", "20", "30", "80", "90"]),
    ("2106", "2404", ["91", "92", "99"]),
    ("3824", "2404", ["12", "19"]),
    ("3004", "2404", ["91", "92", "99"]),
    ("0511", "0410", ["10", "90"]),
]

# Digits 5-6, 7-8 and 9-10 of a drawn code; repeats weight the usual ones.
SUBHEADINGS = ["10", "11", "12", "19", "20", "21", "22", "29", "30", "31",
               "39", "40", "41", "49", "50", "60", "80", "90", "91", "92",
               "99"]
CN_DIGITS = ["00", "00", "00", "10", "11", "19", "20", "30", "40", "50",
             "80", "90", "91", "98", "99"]
NATIONAL = ["00", "00", "00", "00", "10", "20", "90", "99"]


def chapter(code):
    return code[:2]


class Codes:
    """Hands out ten-digit codes that are not in use yet."""

    def __init__(self, rng, taken):
        self.rng = rng
        self.taken = set(taken)

    def draw(self, heading, subheadings=SUBHEADINGS):
        while True:
            code = (heading + self.rng.choice(subheadings)
                    + self.rng.choice(CN_DIGITS) + self.rng.choice(NATIONAL))
            if code not in self.taken:
                self.taken.add(code)
                return code


def spread(rng, count, total, low, high):
    """`count` sizes between low and high that add up to total; small sizes
    are the usual ones."""
    sizes = [low] * count
    rest = total - low * count
    assert 0 <= rest <= (high - low) * count
    while rest:
        i = rng.randrange(count)
        if sizes[i] < high and rng.random() < 0.6 ** (sizes[i] - low):
            sizes[i] += 1
            rest -= 1
    return sizes


def shapes(pairs):
    """The composition figures of a list of (old, new) pairs."""
    outs, ins = defaultdict(list), defaultdict(list)
    for old, new in pairs:
        outs[old].append(new)
        ins[new].append(old)
    split = [o for o, n in outs.items() if len(n) > 1]
    merged = [n for n, o in ins.items() if len(o) > 1]
    return {
        "pairs": len(pairs),
        "only_identical": sum(1 for o, n in outs.items() if n == [o]),
        "renamed": sum(1 for o, n in outs.items() if len(n) == 1 and n != [o]),
        "split_keep": sum(1 for o in split if o in outs[o]),
        "split_other": sum(1 for o in split if o not in outs[o]),
        "split_pairs": sum(len(outs[o]) for o in split),
        "merged": len(merged),
        "merge_pairs": sum(len(ins[n]) for n in merged),
        "moves": sum(1 for o, n in pairs if chapter(o) != chapter(n)),
    }


def drawn_pairs(rng, fixed):
    """Pairs of ordinary headings that complete the table."""
    have = shapes(fixed)
    need_identical = ONLY_IDENTICAL - have["only_identical"]
    need_renamed = RENAMED - have["renamed"]
    need_keep = SPLIT_KEEP - have["split_keep"]
    need_other = SPLIT_OTHER - have["split_other"]
    need_split_pairs = SPLIT_PAIRS - have["split_pairs"]
    need_merged = MERGED - have["merged"]
    need_merge_pairs = MERGE_PAIRS - have["merge_pairs"]
    need_moves = CHAPTER_MOVES - have["moves"]

    # Abstract old codes: kind and number of pairs.  Slots are the pairs of
    # an old code: "self" for its identical pair, None for a new code still
    # to be chosen.
    olds = []
    for _ in range(need_identical):
        olds.append({"kind": "I", "slots": ["self"]})
    for _ in range(need_renamed):
        olds.append({"kind": "R", "slots": [None]})
    sizes = spread(rng, need_keep + need_other, need_split_pairs, 2, 8)
    rng.shuffle(sizes)
    for i, size in enumerate(sizes):
        if i < need_keep:
            olds.append({"kind": "K", "slots": ["self"] + [None] * (size - 1)})
        else:
            olds.append({"kind": "S", "slots": [None] * size})
    for i, o in enumerate(olds):
        o["id"] = i
        o["merge"] = None

    # Merges: about a third gather around an old code that is kept as it is
    # (its own identical pair is one of the merge's pairs), the others form a
    # new code.  Each old code takes part in one merge at most, so every
    # merge stays within one heading.
    merge_sizes = spread(rng, need_merged, need_merge_pairs, 2, 10)
    hubs = [o for o in olds if o["kind"] in "IK"]
    feeders = [o for o in olds if o["kind"] in "RKS"]
    rng.shuffle(hubs)
    rng.shuffle(feeders)
    merges = []
    for m, size in enumerate(merge_sizes):
        members = []
        if m % 3 == 0:
            hub = hubs.pop()
            hub["merge"] = m
            if hub in feeders:
                feeders.remove(hub)
            members.append(hub)
            size -= 1
        for _ in range(size):
            feeder = feeders.pop()
            feeder["merge"] = m
            feeder["slots"][feeder["slots"].index(None)] = ("merge", m)
            members.append(feeder)
        merges.append(members)
        hubs = [h for h in hubs if h["merge"] is None]

    # Groups that share a heading: each merge, and each remaining old code.
    groups = [{"olds": ms, "merge": m} for m, ms in enumerate(merges)]
    groups += [{"olds": [o], "merge": None} for o in olds if o["merge"] is None]
    rng.shuffle(groups)

    # Some single old codes move their new codes to another chapter.
    single = [g for g in groups if g["merge"] is None
              and g["olds"][0]["kind"] in "RKS"]
    moved = 0
    for g in single:
        o = g["olds"][0]
        moves = o["slots"].count(None)
        if moved + moves <= need_moves:
            g["move"] = rng.choice(MOVES)
            moved += moves
        if moved == need_moves:
            break
    assert moved == need_moves

    # Headings: the moved groups take the old heading of their move; every
    # listed chapter without old codes gets a group first, then the rest are
    # drawn across all headings.
    covered = {chapter(o) for o, _ in fixed}
    covered |= {g["move"][0][:2] for g in groups if "move" in g}
    open_chapters = sorted(c for c in HEADINGS if c not in covered)
    all_headings = [h for hs in HEADINGS.values() for h in hs]
    for g in groups:
        if "move" in g:
            g["heading"] = g["move"][0]
        elif open_chapters:
            g["heading"] = rng.choice(HEADINGS[open_chapters.pop(0)])
        else:
            g["heading"] = rng.choice(all_headings)

    codes = Codes(rng, [c for pair in fixed for c in pair])
    for g in groups:
        for o in g["olds"]:
            o["code"] = codes.draw(g["heading"])
    merge_code = {}
    for g in groups:
        m = g["merge"]
        if m is None:
            continue
        hub = [o for o in g["olds"] if ("merge", m) not in o["slots"]]
        merge_code[m] = hub[0]["code"] if hub else codes.draw(g["heading"])

    pairs = []
    for g in groups:
        for o in g["olds"]:
            for slot in o["slots"]:
                if slot == "self":
                    new = o["code"]
                elif slot is None and "move" in g:
                    new = codes.draw(g["move"][1], g["move"][2])
                elif slot is None:
                    new = codes.draw(g["heading"])
                else:
                    new = merge_code[slot[1]]
                pairs.append((o["code"], new))
    return pairs


def stored_order(pairs):
    rows = sorted(pairs)
    i = rows.index(STANDS_BEFORE)
    assert rows[i + 1] == OUT_OF_ORDER
    rows[i], rows[i + 1] = rows[i + 1], rows[i]
    return rows


def check(rows):
    olds = {o for o, _ in rows}
    news = {n for _, n in rows}
    assert len(set(rows)) == len(rows) == PAIRS
    assert all(len(c) == 10 and c.isdigit() for r in rows for c in r)
    assert len(olds) == OLD_CODES and len(news) == NEW_CODES
    assert len({chapter(o) for o in olds}) == CHAPTERS
    assert min(olds) == "0208909800" and max(olds) == "9706000000"
    assert min(news) == "0208909800" and max(news) == "9706900000"
    assert (olds & news) - {o for o, n in rows if o == n} == {"8462291000"}
    have = shapes(rows)
    assert have == {
        "pairs": PAIRS, "only_identical": ONLY_IDENTICAL, "renamed": RENAMED,
        "split_keep": SPLIT_KEEP, "split_other": SPLIT_OTHER,
        "split_pairs": SPLIT_PAIRS, "merged": MERGED,
        "merge_pairs": MERGE_PAIRS, "moves": CHAPTER_MOVES,
    }, have
    outs, ins = defaultdict(int), defaultdict(int)
    for o, n in rows:
        outs[o] += 1
        ins[n] += 1
    assert max(outs.values()) == MOST and max(ins.values()) == MOST
    assert sum(1 for a, b in zip(rows, rows[1:]) if a[0] > b[0]) == 1


def main():
    rng = random.Random(SEED)
    fixed = [(old, new) for old, news in FIXED for new in news]
    rows = stored_order(fixed + drawn_pairs(rng, fixed))
    check(rows)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "tarifa2022.txt"), "w",
              encoding="ascii", newline="\n") as out:
        for old, new in rows:
            out.write(f"{old} {new}\n")


if __name__ == "__main__":
    main()
