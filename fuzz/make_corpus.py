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
import zlib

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

# --- FFT solver inputs: the first byte picks .pde, .xml or .cff ---
PDE, XML, CFF = range(3)
# The decks and material files of the solvers' own program tests.
finite_strain_keys = (
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:MaxIterationNumber 2000\n"
    "input:MaxRunTime 24\ninput:StoppingTolerance 1e-12\ninput:EstimateMemory 0\n"
    "output:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "output:AverageStrainStress 1\ninput:MethodList VOX\ninput:TypeOfDeformation Large\n"
    "input:NumberOfThreads 2\ninput:MaterParamValues:MaterParamFile materials.cff\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n")
put("fft_deck", "rod_finite_strain.pde", bytes([PDE]) + finite_strain_keys.encode())
put("fft_deck", "rod_stepped_load.pde", bytes([PDE]) + (
    "input:MacroscopicLoad:MacroscopicLoadType Strain\ninput:MacroscopicLoad:SolverTimeSteps 0,1,2\n"
    "input:MacroscopicLoad:MacroscopicLoadTable 1,0,0,0,0,0\n# a comment line\nNumberOfThreads 4\r\n"
    + finite_strain_keys).encode())


def xml_of(keys, materials):
    """The keys "a:b:c value" as nested elements (the first of repeated keys wins), with the
    material blocks inline, as the program tests write their .xml decks."""
    tree = {}
    for line in keys.splitlines():
        path, value = line.split(" ", 1)
        at = tree
        for part in path.split(":"):
            at = at.setdefault(part, {})
        at.setdefault("", value)
    tree.setdefault("input", {}).setdefault("MaterialData", {})[""] = (
        "<MaterParamFile>unused.xml</MaterParamFile><Material>" + materials + "</Material>")

    def text(node):
        return "".join(("<%s>%s%s</%s>" % (k, v.get("", ""), text(v), k)) for k, v in node.items() if k)
    return "<kestrane>" + text(tree) + "</kestrane>"


def material_block(number, kind, parameters):
    return ("<Material><MaterNumber>%d</MaterNumber><MaterName>m%d</MaterName><Type>%s</Type>"
            "<MaterialParameters>%s</MaterialParameters></Material>" % (number, number, kind, parameters))


isotropic = [material_block(i, "LE", "<E><value>%s</value></E><nu><value>%s</value></nu>" % (e, nu))
             for i, (e, nu) in enumerate([(1, 0.3), (10, 0.2)])]
put("fft_deck", "rod_inline_materials.xml", bytes([XML]) + xml_of(finite_strain_keys, "".join(isotropic)).encode())
# The analytic program's deck.
put("fft_deck", "af_bounds.xml", bytes([XML]) + (
    "<?xml version=\"1.0\"?>\n<kestrane><input><MaterParamValues><EModulUnit>GPa</EModulUnit></MaterParamValues>"
    "<VolumeFractions>0.7,0.3</VolumeFractions><InputTadFile>objects.tad</InputTadFile><MatrixColor>0</MatrixColor>"
    "<MethodList>Voigt,Reuss,MoriTanaka</MethodList><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>"
    + "".join(isotropic) + "</Material></MaterialData></input><output><Verbose>0</Verbose>"
    "<EffectiveMatrixFileName>matrix.txt</EffectiveMatrixFileName></output></kestrane>\n").encode())
put("fft_deck", "xml_unclosed.xml", bytes([XML]) + b"<kestrane>\n<input><Mesh></kestrane>\n")
put("fft_deck", "laminate.cff", bytes([CFF]) + b"Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
    b"Type1 Isotropic\nYoung1 10\nPoisson1 0.2\n")
put("fft_deck", "orthotropic.cff", bytes([CFF]) + b"Materials 1\nType3 TransversalIsotropic\nYoungX3 1\n"
    b"Poisson3 0.3\nPoissonsParallel3 0.2\nShearXZ3 5\nShear3 6\n# a comment with spaces\nYoung1\t3\nlonely\n")
put("fft_deck", "cff_unknown_keyword.cff", bytes([CFF]) + b"Young1 2\nDensity1 7.8\n")
# Deep nesting: 200,000 levels crashed both programs releasing the deck
# tree; a little past the limit of 10,000 they are refused.
put("fft_deck", "nested_key_12000.pde", bytes([PDE]) + ("a:" * 11999 + "a 1\n").encode())
put("fft_deck", "nested_elements_12000.xml", bytes([XML]) + ("<a>" * 12000 + "1" + "</a>" * 12000).encode())

# --- VTI files: the first byte picks .vti or a .pvti master ---
VTI, PVTI = range(2)


def vti(arrays, extent="0 3 0 2 0 2", compressed=False, big_endian=False, wide=False, block=64):
    """A file as the solver writes it (VTK's layout when big_endian or wide): arrays of
    (name, type, components, packed values), appended raw, each zlib block table first."""
    order = ">" if big_endian else "<"
    word = order + ("Q" if wide else "I")
    blobs, offsets = [], []
    for _, _, _, values in arrays:
        offsets.append(sum(len(b) for b in blobs))
        if not compressed:
            blobs.append(struct.pack(word, len(values)) + values)
            continue
        chunks = [values[i:i + block] for i in range(0, len(values), block)] or [b""]
        packed = [zlib.compress(c) for c in chunks]
        last = len(chunks[-1]) if len(chunks[-1]) != block else 0
        blobs.append(struct.pack(order + ("Q" if wide else "I") * (3 + len(packed)), len(packed), block, last,
                                 *[len(p) for p in packed]) + b"".join(packed))
    head = ('<?xml version="1.0"?>\n<VTKFile type="ImageData" version="0.1" byte_order="%s"%s%s>\n'
            '  <ImageData WholeExtent="%s" Origin="0 0 0" Spacing="1e-06 1e-06 1e-06">\n'
            '    <Piece Extent="%s">\n      <CellData>\n'
            % ("BigEndian" if big_endian else "LittleEndian", ' header_type="UInt64"' if wide else "",
               ' compressor="vtkZLibDataCompressor"' if compressed else "", extent, extent))
    for (name, kind, components, _), offset in zip(arrays, offsets):
        head += ('        <DataArray type="%s" Name="%s" NumberOfComponents="%d" format="appended" offset="%d" />\n'
                 % (kind, name, components, offset))
    head += '      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding="raw">_'
    return head.encode() + b"".join(blobs) + b"\n  </AppendedData>\n</VTKFile>\n"


cells = 12
materials = ("Materials", "UInt8", 1, bytes([0, 1] * (cells // 2)))
field = ("f", "Float64", 1, struct.pack("<%dd" % cells, *range(cells)))
strain = ("Strain", "Float32", 6, struct.pack("<%df" % (6 * cells), *[i / 7 for i in range(6 * cells)]))
put("vti", "raw_arrays", bytes([VTI]) + vti([materials, field, strain]))
put("vti", "zlib_blocks", bytes([VTI]) + vti([materials, field, strain], compressed=True))
big = ("f", "Float64", 1, struct.pack(">%dd" % cells, *range(cells)))
put("vti", "zlib_big_endian_64bit_words", bytes([VTI]) + vti([big], compressed=True, big_endian=True, wide=True))
put("vti", "master_with_cycle", bytes([PVTI]) + (
    '<?xml version="1.0"?>\n<VTKFile type="PImageData" version="0.1" byte_order="LittleEndian">\n'
    '  <PImageData WholeExtent="0 3 0 2 0 2" Origin="0 0 0" Spacing="1 1 1">\n'
    '    <PCellData>\n      <PDataArray type="UInt8" Name="Materials" NumberOfComponents="1" />\n'
    '    </PCellData>\n    <Piece Extent="0 3 0 2 0 2"  Source="input.pvti" />\n'
    '  </PImageData>\n</VTKFile>\n').encode())
# The piece is the master's own bytes read as a .vti: a piece of no extent.
put("vti", "master_with_one_extent", bytes([PVTI]) + (
    '<?xml version="1.0"?>\n<VTKFile type="PImageData" version="0.1" byte_order="LittleEndian">\n'
    '  <PImageData WholeExtent="0 3 0 2 0 2" Origin="0 0 0" Spacing="1 1 1">\n'
    '    <PCellData>\n      <PDataArray type="UInt8" Name="Materials" NumberOfComponents="1" />\n'
    '    </PCellData>\n    <Piece Extent="0 3 0 2 0 2"  Source="input.vti" />\n'
    '  </PImageData>\n</VTKFile>\n').encode())
# A few hundred bytes claiming 1e8 x 4 x 4 cells: refused before an image is sized.
put("vti", "claims_1e8x4x4_cells", bytes([VTI]) + vti([("Materials", "UInt8", 1, b"\1" * 64)],
                                                      extent="0 100000000 0 4 0 4"))
# 400,000 nested header elements crashed the reader releasing them.
put("vti", "nested_header_12000", bytes([VTI]) + b'<?xml version="1.0"?>\n<VTKFile type="ImageData">' +
    b"<a>" * 12000 + b"</a>" * 12000 + b'<AppendedData encoding="raw">_')
