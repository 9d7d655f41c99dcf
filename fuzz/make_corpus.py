#!/usr/bin/env python3
"""Writes the checked-in seed corpus of the fuzz harnesses (fuzz/corpus/).

Each harness gets a few valid inputs and one minimal input for each fault
found by mutation that its reader once mishandled; the corpus test of the
ordinary build runs every file once. Run it from anywhere; it rewrites the
files it owns and leaves others (e.g. inputs a fuzzer found) alone.
"""
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(harness, name, data):
    folder = os.path.join(ROOT, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def u32(v):
    return struct.pack("<I", v)


def tst(offset, nx, ny, nz, runs, text=b"", magic=b"tst1"):
    return magic + u32(offset) + u32(nx) + u32(ny) + u32(nz) + runs + text


# --- settings-map text ---
put("settings_map", "flat_and_nested",
    "A 1 [m]\nB:X 3\n<Solver>\n  Tol 1e-6 // note\n  <Grid>\n    N 10,20,30\n  </Grid>\n</Solver>\n"
    "Path \"C://data/x\"\n/* block\n comment */\nAlias =assignment= Solver\n")
put("settings_map", "syntax_errors", "<A>\nK \"a\" \"b\"\n</B>\n")
# Quadratic reading of deep nesting: 20,000 levels, refused at 10,000.
put("settings_map", "deep_nesting_20000",
    "".join("<B%d>\n" % i for i in range(20000)) + "K 1\n" + "".join("</B%d>\n" % i for i in reversed(range(20000))))
# The recursive writer: a key of 9,000 components reads and writes in every layout.
put("settings_map", "long_key_9000", ":".join(["k"] * 9000) + " v [m]\n")

# --- TUF header ---
def tuf(lines, length=512, data=b""):
    text = ("\n".join(lines) + "\n").encode()
    return text + b" " * (length - 1 - len(text)) + b"\0" + data


put("tuf_header", "image", tuf(["TufVersion VAP1", "HeaderLength 512", "NumberOfImages 1", "NamesOfImages Density",
                                 "UnitsOfImages kg", "EntriesOfImages 1", "NX 2", "NY 2", "NZ 2",
                                 "TypesOfImages float"], data=struct.pack("<8f", *range(8))))
put("tuf_header", "short_header", tuf(["TufVersion VAP1", "HeaderLength 99999"], length=64))

# --- .tst ---
runs_2x1x3 = b"\x02\x00\x01\x01\x03\x02"
put("tst", "valid", tst(26, 2, 1, 3, runs_2x1x3, b"VoxelLength 1.5e-06\n"))
put("tst", "with_materials", tst(26, 2, 1, 3, runs_2x1x3,
                                 b"ConstituentMaterials:Material00:Name Air\nVoxelLength 1.5e-06\n"))
# 1.7 KB claiming 1400^3 voxels: refused before anything is allocated.
put("tst", "huge_grid_small_file", tst(0, 1400, 1400, 1400, b"\xff\x00" * 850))
# A 1 x 4000 x 255 grid: the decoding slab holds one slice, not 64.
put("tst", "thin_grid", tst(0, 1, 4000, 255, b"\xff\x01" * 4000))
# Cut inside the trailing map: refused, not read with a voxel length of 1.
put("tst", "map_cut_in_a_line", tst(26, 2, 1, 3, runs_2x1x3, b"VoxelLength 1.5e-0"))
put("tst", "map_cut_before_voxel_length", tst(26, 2, 1, 3, runs_2x1x3, b"ConstituentMaterials:Material00:Name Air\n"))
put("tst", "wrong_magic", tst(0, 2, 1, 3, runs_2x1x3, magic=b"tst2"))
put("tst", "run_past_row", tst(0, 2, 1, 3, b"\x04\x00\x02\x02\x00\x00"))

# --- .t32 ---
def pairs(items):
    return b"".join(u32(c) + u32(v) for c, v in items)


put("t32", "valid", tst(36, 2, 1, 2, pairs([(2, 4), (1, 9), (1, 70000)]), b"VoxelLength 2e-06\n"))
# A few bytes declaring many rows: refused before the grid is allocated.
put("t32", "more_rows_than_pairs", tst(0, 1000, 1000, 1, pairs([(1, 1)] * 4)))
put("t32", "map_cut_in_a_line", tst(28, 1, 1, 2, pairs([(2, 4)]), b"VoxelLength 3e-0"))
put("t32", "run_past_row", tst(0, 1, 1, 2, pairs([(3, 4)])))

# --- foreign volume formats: the first byte picks the reader ---
IASS, AM, LES, KIN, VOX, CLBS, DAT, TVS, VOL, RAW = range(10)
iass16 = b"x\n# TYPE: GREY_16\n# SPACING: 1e-6 1e-6 1e-6\n1 1 3\n"
# 16-bit grey values into the histogram's 16-bit table (once out of bounds).
put("volume", "iass_16bit", bytes([IASS]) + iass16 + b"\x01\x02\xff\xff\x05\x00")
# Cut short: the header text must not be read as voxels.
put("volume", "iass_cut", bytes([IASS]) + b"x\n# TYPE: GREY_16\n2 2 2\n" + b"\x01" * 10)
put("volume", "iass_8bit", bytes([IASS]) + b"x\n# TYPE: GREY_8\n1 2 2\n\x01\x02\x03\x04")


def am(lattice, box, data, body, first="# AmiraMesh BINARY-LITTLE-ENDIAN 2.1"):
    return (first + "\n\n" + lattice + "\n\nParameters {\n    BoundingBox " + box + ",\n}\n\n" + data +
            "\n\n# Data section follows\n@1\n").encode() + body


# ushort labels into the histogram's 16-bit table (once out of bounds).
put("volume", "am_ushort", bytes([AM]) + am("define Lattice 3 1 1", "0 3 0 1 0 1",
                                            "Lattice { ushort Labels } @1(HxByteRLE,6)", b"\x83\x01\x02\x03\x03\x02"))
put("volume", "am_byte", bytes([AM]) + am("define Lattice 4 1 1", "0 4 0 1 0 1",
                                          "Lattice { byte Labels } @1(HxByteRLE,4)", b"\x02\x01\x82\x03\x04"))
put("volume", "am_bad_lattice", bytes([AM]) + am("define Lattice 2 1 1", "0 2 0 1 0 1",
                                                 "Lattice { float Labels } @1(HxByteRLE,4)", b""))
put("volume", "les", bytes([LES]) + b"2 1 3\n0 1 2\n3 4 70000\n")
put("volume", "les_short", bytes([LES]) + b"2 1 3\n0 1\n")
put("volume", "vox", bytes([VOX]) + b"2 1 2\n1e-6 1e-6 1e-6 0 0 0\nSPSP")
put("volume", "clbs", bytes([CLBS]) + b"2 1 2\n0 1 1 0\n")
# Non-finite VOL values: refused (inf once stretched the range, NaN reached a cast).
put("volume", "vol_inf", bytes([VOL, 2, 0, 0]) + struct.pack("<3f", 1.0, math.inf, 2.0))
put("volume", "vol_nan", bytes([VOL, 2, 0, 0]) + struct.pack("<3f", 1.0, math.nan, 2.0))
put("volume", "vol_valid", bytes([VOL, 1, 1, 0]) + struct.pack("<4f", 0.0, 0.5, 1.0, 2.0))
put("volume", "raw_bytes", bytes([RAW, 1, 1, 0]) + b"\x00\x01\x02\x03")

# --- .tad ---
header = "<Header>\n  Release 2017\n</Header>\n"
domain = ("<Domain>\n  OriginX 0\n  OriginY 0\n  OriginZ 0\n  VoxelLength 1e-06\n  NX 5\n  NY 5\n  NZ 5\n"
          "</Domain>\n")
sphere = "<Object%d>\n  Type Sphere\n  Position 0,0,0\n  Radius 1\n</Object%d>\n"
put("tad", "valid", header + domain + "NumberOfObjects 2\n" + sphere % (1, 1) + sphere % (2, 2))
# Cut in half: fewer object blocks than declared, refused.
put("tad", "cut_after_an_object", header + domain + "NumberOfObjects 4\n" + sphere % (1, 1))
put("tad", "cut_inside_an_object", header + domain + "NumberOfObjects 2\n" + sphere % (1, 1)
    + "<Object2>\n  Type Sphere\n")
put("tad", "bad_objects", header + domain + "NumberOfObjects 3\n<Object1>\n  Type Spheres\n</Object1>\n"
    "<Object2>\n  Type Sphere\n  Position 0,0,0\n</Object2>\n" + sphere % (3, 3))

# --- macros ---
macro_header = "<Header>\n  Release 2017\n</Header>\n"
variables = ("<Variables>\n  NumberOfVariables 1\n  <Variable1>\n    Name Output\n    Type qstring\n"
             "    BuiltinDefault out.tst\n  </Variable1>\n</Variables>\n")
put("macro", "valid", macro_header + variables + "<Macro>\nTessaro:SaveFile {\n  FileName %Output%\n"
    "  Value %%Round(2.6)\n}\n</Macro>\n")
# Text before an opening tag on its line: refused, not dropped.
put("macro", "text_before_tag", macro_header + "Tessaro:LoadFile { FileName a.tst }<Macro>\nA:B {\n}\n</Macro>\n")
# A misspelt placeholder: an error naming it, not a file named "%Ouput%".
put("macro", "undefined_variable", macro_header + variables + "<Macro>\nTessaro:SaveFile {\n  FileName %Ouput%\n}\n"
    "</Macro>\n")
put("macro", "unclosed", macro_header + "<Macro>\nA:B {\n")

# --- PDE solver decks (inputs that pass the reader today) ---
put("pde_deck", "heat", "Equation HEAT\nGeometryDescriptionFile s.tst\nResultsFileName r.vap\nNumberOfThreads 2\n"
    "U0 0\nU1 1\nMaterialBetaFile beta.txt\nComputationDirection X\n")
put("pde_deck", "stokes", "Equation STOKES\nMaxNumberOfIterations 100\nStoppingTolerance 1e-4\nIterations 20\n"
    "Viscosity 1.8e-5\nWriteFluxToFile true\n")
put("pde_deck", "numbers", "NumberOfThreads x\nU0 nan\nTolerance 1e999\nRestart inf\n")
