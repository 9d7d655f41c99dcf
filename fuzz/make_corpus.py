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

# --- the flow solver's deck and settings tree ---
ramix_keys = ("Equation STOKES\nGeometryDescriptionFile s.tst\nProjectDirectory .\nLogFileName FlowSolver.log\n"
              "FlowDirection x\nInletLength 2\nOutletLength 2\nPressureDifference 1.0\nNumberOfThreads 2\n"
              "Fluid Water\nMaterial00:Fluid Water\nMaterial00:MaterialType Pore\nMaterial01:Fluid Air\n"
              "Material01:MaterialType Solid\nRefinement MANUAL\nNumberOfRefinements 2\nRelaxationVelocity 1,1,1\n")
put("ramix_deck", "key_value", ramix_keys)
put("ramix_deck", "all_solid", "Fluid Oil\nMaterial00:Fluid Water\n   \nlonely_key")
with open(os.path.join(os.path.dirname(ROOT), "..", "tools", "adaptivesolver", "setup", "tests", "data",
                       "stokes_discard_settings.xml"), "rb") as f:
    put("ramix_deck", "settings_tree.xml", b'<?xml version="1.0"?>\n' + f.read())
put("ramix_deck", "unclosed_and_empty_tags", "<a>\n<b/>\n<c>1</c>\n<d><e>2</e>\n</a></d>\n<>\n")


# --- TUF containers: the header text padded to its length, then the data ---
def tuf_file(tag, keys, data, length=1024):
    text = ("TufVersion %s\nHeaderLength %d\n" % (tag, length) + "".join("%s %s\n" % kv for kv in keys)).encode()
    return text + b" " * (length - 1 - len(text)) + b"\0" + data


# --- particle tracker: deck, initial particles, flow fields ---
DECK, TPP, FIELD = range(3)
tracker_deck = (
    '  VoxelLength                    1e-05\n'
    '  FlowDirection                  2\n'
    '  OutletLength                   0\n'
    '  DiffusionOnly                  false\n'
    '  FluidDensity                   1.2\n'
    '  WithDerozuv                    false\n'
    '  SlidingOn                      false\n'
    '  KinematicViscosity             1.5e-05\n'
    '  StoreTrajectories              true\n'
    '  StoreCollisions                true\n'
    '  WriteCollisionNormal           false\n'
    '  UseParticleMotionUDF           false\n'
    '  TimeStepScaling                1\n'
    '  TrapCodeStalledParticles       34\n'
    '  BrownianMotion                 false\n'
    '  Temperature                    293\n'
    '  CunninghamCorrection           true\n'
    '  CunninghamLambda               6.6e-08\n'
    '  ParticlesFileName              TrackerFinalParticles.tpp\n'
    '  TrajectoriesFileName           Trajectories.tpt\n'
    '  CollisionsFileName             CollisionCount.dci\n'
    '  DerozuvFileName \n'
    '  GeometryFileName               structure.tst\n'
    '  MomentsFileName                flow.vap\n'
    '  InitialParticlesFileName       initial.tpp\n'
    '  ParticleMotionUDFFileName \n'
    '  UsePassThroughModel            false\n'
    '  <ParticleDistribution>\n'
    '    NumberOfParticleTypes        1\n'
    '    ProbabilityType              COUNT\n'
    '    MaterialIDs                  1\n'
    '    ParticleMaterialID           14\n'
    '    Charge                       PER_TYPE\n'
    '    Density                      PER_TYPE\n'
    '    Radius                       PER_TYPE\n'
    '    CollisionRadius              PER_TYPE\n'
    '    DepositionRadius             PER_TYPE\n'
    '    Diffusivity                  CALCULATED\n'
    '    <MaterialID1>\n'
    '      CollisionModel             COLLISION_UDF\n'
    '      CollisionUDFFileName       missing.so\n'
    '      CollisionParameters        PER_TYPE\n'
    '      PassThroughModel           ALL_PASS\n'
    '    </MaterialID1>\n'
    '    <ParticleType1>\n'
    '      Probability                1 [1]\n'
    '      Radius                     1e-06 [m]\n'
    '      Charge                     0 [C]\n'
    '      Density                    1000 [g/l]\n'
    '      CollisionRadius            1e-06 [m]\n'
    '      DepositionRadius           1e-06 [m]\n'
    '      <MaterialID1>\n'
    '        CollisionParameters      NONE\n'
    '      </MaterialID1>\n'
    '    </ParticleType1>\n'
    '  </ParticleDistribution>\n'
    '  RandomSeed                     7\n'
    '  NumberOfProcesses              1\n'
    '  NumberOfThreads                2\n'
    '  ProjectDirectory               .\n'
    '  UseMaximalTime                 0\n'
    '  MaximalNumberOfTimeSteps       100000\n'
    '  <Trajectories>\n'
    '    WriteAtFixedTimes            true\n'
    '    TimeStep                     0.0001\n'
    '    WriteAtDistance              false\n'
    '    Precision                    0\n'
    '    WriteAllCollisions           false\n'
    '    WriteMultiplicity            false\n'
    '  </Trajectories>\n'
    '  <ConstituentMaterials>\n'
    '    <Material0>\n'
    '      Type                       Undefined\n'
    '    </Material0>\n'
    '    <Material1>\n'
    '      Name                       Fibre\n'
    '      Type                       Solid\n'
    '      Information \n'
    '    </Material1>\n'
    '    <Material2>\n'
    '      Type                       Undefined\n'
    '    </Material2>\n'
    '    <Material3>\n'
    '      Type                       Undefined\n'
    '    </Material3>\n'
    '    <Material4>\n'
    '      Type                       Undefined\n'
    '    </Material4>\n'
    '    <Material5>\n'
    '      Type                       Undefined\n'
    '    </Material5>\n'
    '    <Material6>\n'
    '      Type                       Undefined\n'
    '    </Material6>\n'
    '    <Material7>\n'
    '      Type                       Undefined\n'
    '    </Material7>\n'
    '    <Material8>\n'
    '      Type                       Undefined\n'
    '    </Material8>\n'
    '    <Material9>\n'
    '      Type                       Undefined\n'
    '    </Material9>\n'
    '    <Material10>\n'
    '      Type                       Undefined\n'
    '    </Material10>\n'
    '    <Material11>\n'
    '      Type                       Undefined\n'
    '    </Material11>\n'
    '    <Material12>\n'
    '      Type                       Undefined\n'
    '    </Material12>\n'
    '    <Material13>\n'
    '      Type                       Undefined\n'
    '    </Material13>\n'
    '    <Material14>\n'
    '      Type                       Undefined\n'
    '    </Material14>\n'
    '    <Material15>\n'
    '      Type                       Undefined\n'
    '    </Material15>\n'
    '  </ConstituentMaterials>\n'
)
put("tracker", "deck", bytes([DECK]) + tracker_deck.encode())
put("tracker", "deck_without_distribution", bytes([DECK]) + b"NumberOfProcesses 1\nFlowDirection 7\nVoxelLength -1\n")
put("tracker", "deck_two_processes", bytes([DECK]) + b"NumberOfProcesses 2\n")
row_types = "int64,int32,double,double,double,double,double,double,double,double,double,double,int32,int8,int32"


def particle_rows(rows):
    return b"".join(struct.pack("<qi10dibi", i + 1, 1, x, y, z, 0, 0, 0.06, 0, 0, 0, 0.0, 0, status, 1)
                    for i, (x, y, z, status) in enumerate(rows))


def tpp(rows, count=None):
    keys = [("NumberOfArrays", "1"), ("NamesOfArrays", "ParticlePositions"), ("Array1:NumberOfColumns", "15"),
            ("Array1:NumberOfRows", str(len(rows) if count is None else count)),
            ("Array1:ColumnNames", "ID,Type,Position X,Position Y,Position Z,Velocity X,Velocity Y,Velocity Z,"
             "Collision Normal X,Collision Normal Y,Collision Normal Z,Time,Collision Count,Status,Multiplicity"),
            ("Array1:Types", row_types), ("Array1:Units", "1,1,m,m,m,m/s,m/s,m/s,m,m,m,s,1,1,1")]
    return tuf_file("TPP1", keys, particle_rows(rows))


# World bytes 7, 7, 7: 8 voxels of 1 um an axis, flow along y.
world = bytes([7, 7, 7])
put("tracker", "particles.tpp", bytes([TPP]) + world + tpp([(2e-6, 0.5e-6, 3e-6, 0), (5e-6, 0.5e-6, 7e-6, 1)]))
put("tracker", "particle_trapped.tpp", bytes([TPP]) + world + tpp([(2e-6, 0.5e-6, 3e-6, 9)]))
put("tracker", "particles_rows_missing.tpp", bytes([TPP]) + world + tpp([(2e-6, 0.5e-6, 3e-6, 0)], count=5))


def vap(n, kind="double", pressure=True, grids="center,center,center"):
    cells = n[0] * n[1] * n[2]
    code = {"double": "d", "float": "f", "int32": "i"}[kind]
    keys = [("Nx", n[0]), ("Ny", n[1]), ("Nz", n[2]), ("NumberOfImages", 2 if pressure else 1),
            ("EntriesOfImages", "3,1" if pressure else "3"),
            ("NamesOfImages", "Velocity,Pressure" if pressure else "Velocity"),
            ("Image1:Names", "VelocityX,VelocityY,VelocityZ"), ("Image1:Order", "position"),
            ("Image1:Grids", grids), ("Image1:Meaning", "unknown"), ("Image1:Types", ",".join([kind] * 3)),
            ("Image1:Units", "m/s,m/s,m/s")]
    data = struct.pack("<%d%s" % (3 * cells, code), *[(i % 7) for i in range(3 * cells)])
    if pressure:
        keys += [("Image2:Names", "Pressure"), ("Image2:Order", "position"), ("Image2:Grids", "center"),
                 ("Image2:Meaning", "unknown"), ("Image2:Types", kind), ("Image2:Units", "Pa")]
        data += struct.pack("<%d%s" % (cells, code), *range(cells))
    return tuf_file("VAP1", keys, data)


# World bytes 1, 1, 2 (+ 8 x field): 2 x 2 x 3 voxels, flow along y.
def field_world(field):
    return bytes([1, 1, 2 + 8 * field])


put("tracker", "flow_velocity.vap", bytes([FIELD]) + field_world(0) + vap((2, 2, 3)))
put("tracker", "flow_with_pressure.vap", bytes([FIELD]) + field_world(1) + vap((2, 2, 3), "float"))
put("tracker", "flow_staggered.vap", bytes([FIELD]) + field_world(0) + vap((2, 2, 3), grids="left,bottom,front"))
put("tracker", "flow_without_pressure.vap", bytes([FIELD]) + field_world(1) + vap((2, 2, 3), pressure=False))
put("tracker", "flow_other_extents.vap", bytes([FIELD]) + field_world(0) + vap((3, 2, 2), "int32"))
put("tracker", "flow_cut.vap", bytes([FIELD]) + field_world(0) + vap((2, 2, 3))[:1100])
put("tracker", "moments.mom", bytes([FIELD]) + field_world(2) + struct.pack("<3h", 2, 2, 3)
    + struct.pack("<48f", *[-7.0 if i % 4 == 0 else i / 10 for i in range(48)]))
put("tracker", "moments_short.mom", bytes([FIELD]) + field_world(2) + struct.pack("<3h", 2, 2, 3) + b"\0" * 20)

# --- console generators (harnesses pin folders, logs and outputs) ---
put("foam_deck", "regular", "NumberOfThreads 2\nRegularFoam true\nClosedCellFoam true\nClosedProbability 1\n"
    "RandomSeed 5\nEdgeThinning 0\nProfileShape Solid\nDiameterDistribution:Type 0\n"
    "DiameterDistribution:Value 6e-6\nCellWallThicknessDistribution:Type 0\n"
    "CellWallThicknessDistribution:Value 1e-6\nEdgeWallThicknessDistribution:Type 0\n"
    "EdgeWallThicknessDistribution:Value 1e-6\nStrutMaterialID 1\nFaceMaterialID 2\nStrutMaterial:Type Solid\n"
    "TADFileName foam.tad\nGridLengthX 1e-4\nGridLengthY 1e-4\nGridLengthZ 1e-4\nVoxelLength 1e-6\nInlet 0\n"
    "Outlet 0\nNumberSymCellsX 2\nNumberSymCellsY 2\nNumberSymCellsZ 2\nLogFileName /elsewhere/foam.log\n"
    "ProjectDirectory /elsewhere\n")
put("foam_deck", "random", "NumberOfThreads 1\nRegularFoam false\nInputFileName basis.tst\nProfileShape Hollow\n"
    "DiameterDistribution:Type 1\nDiameterDistribution:Mean 5e-6\nDiameterDistribution:Deviation 1e-6\n")
put("foam_deck", "negative_inlet", "RegularFoam true\nInlet -1\nNumberOfThreads 0\n<MatrixMaterial>\n  Type Fluid\n"
    "</MatrixMaterial>\n")
TSD, PACKER_DECK = range(2)
put("sphere_packer", "distribution.tsd", bytes([TSD, 16]) + b"2e-6 4 1\n1e-6 6 2\n")
put("sphere_packer", "distribution_pile.tsd", bytes([TSD, 17]) + b"0.0001 20 2\n\n5e-5 3\n")
put("sphere_packer", "distribution_bad.tsd", bytes([TSD, 3]) + b"-1 4 1\nx y z\n0 0 0\n1e300 2147483647 99\n")
packer_deck = ("PackMode %d\nSphereVolumeDistribution spheres.tsd\nSolutionOutputFile packing\nNumberOfBalls 10\n"
               "RandomSeed 11\nSaveTwoPointCorelationFile 0\nAnalyzeCniContacts 1\nContactDistance 1e-7\nNX 20\n"
               "NY 20\nNZ 20\nMaximalTime 0.02\nMaxNumberOfSteps 100000\nPackingDensity 0.55\nVoxelLength 1e-6\n"
               "FileComment a test packing\nConstituentMaterial:Material01:Type Solid\n"
               "ConstituentMaterial:Material01:Name Glass\nLogFileName /elsewhere/packer.log\n")
put("sphere_packer", "deck_pack", bytes([PACKER_DECK]) + (packer_deck % 0).encode())
put("sphere_packer", "deck_pile", bytes([PACKER_DECK]) + (packer_deck % 1 + "Gravity 1\nRandomStart 1\n").encode())
put("sphere_packer", "deck_empty_box", bytes([PACKER_DECK]) + b"PackMode 0\nNX 0\nNumberOfBalls -3\n")
airway_deck = ("OutputFileName lung.tad\nThresholdValue 0.1\nAccuracy 3\nMinimum 0.1\nExclusion 2\n"
               "DiameterExponent 3\nChildLength 3\nRightLength 2\nLeftLength 0.5\nVoxelLength 1e-5\n")
put("airway_deck", "full", airway_deck + "LogFileName /elsewhere/run.log\n")
put("airway_deck", "tabs_and_returns", airway_deck.replace(" ", "\t").replace("\n", "\r\n"))
put("airway_deck", "out_of_range", "ThresholdValue nan\nAccuracy 99999999999\nVoxelLength 0\nMinimum\n")

# --- STL, ASCII and binary ---
tetra = [((0, 0, 0), (1, 0, 0), (0, 1, 0)), ((0, 0, 0), (0, 0, 1), (1, 0, 0)),
         ((0, 0, 0), (0, 1, 0), (0, 0, 1)), ((1, 0, 0), (0, 0, 1), (0, 1, 0))]


def stl_ascii(triangles, name="tetra"):
    out = "solid %s\n" % name
    for t in triangles:
        out += "  facet normal 0 0 0\n    outer loop\n"
        out += "".join("      vertex %g %g %g\n" % v for v in t)
        out += "    endloop\n  endfacet\n"
    return out + "endsolid %s\n" % name


def stl_binary(triangles, count=None, header=b"binary tetrahedron"):
    body = b"".join(struct.pack("<3f", 0, 0, 0) + b"".join(struct.pack("<3f", *v) for v in t) + b"\0\0"
                    for t in triangles)
    return header.ljust(80, b" ") + u32(len(triangles) if count is None else count) + body


put("stl", "tetra_ascii.stl", stl_ascii(tetra))
put("stl", "tetra_binary.stl", stl_binary(tetra))
# A binary file whose header starts with "solid", as some writers make them.
put("stl", "binary_named_solid.stl", stl_binary(tetra, header=b"solid but binary"))
put("stl", "binary_count_past_end.stl", stl_binary(tetra, count=100000))
put("stl", "open_surface_ascii.stl", stl_ascii(tetra[:2]))
put("stl", "ascii_cut.stl", stl_ascii(tetra)[:150])
put("stl", "degenerate_ascii.stl", stl_ascii([((0, 0, 0), (0, 0, 0), (0, 0, 0)), ((1, 1, 1), (1, 1, 1), (2, 2, 2))]))


# --- TIFF images (little-endian, one strip) ---
def tiff(width, height, bits, samples, pixels, compression=1, strip_bytes=None):
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, bits), (259, 3, 1, compression),
               (262, 3, 1, 2 if samples == 3 else 1), (273, 4, 1, 0), (277, 3, 1, samples), (278, 3, 1, height),
               (279, 4, 1, len(pixels) if strip_bytes is None else strip_bytes)]
    if samples == 3:
        entries[2] = (258, 3, 1, bits)  # the same depth for each sample
    ifd_offset = 8
    data_offset = ifd_offset + 2 + 12 * len(entries) + 4
    out = b"II*\0" + u32(ifd_offset) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_offset
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    return out + u32(0) + pixels


put("tiff_stack", "grey8.tif", tiff(4, 3, 8, 1, bytes(range(0, 240, 20))))
put("tiff_stack", "grey16.tif", tiff(3, 2, 16, 1, struct.pack("<6H", 0, 100, 1000, 20000, 40000, 65535)))
put("tiff_stack", "rgb8.tif", tiff(2, 2, 8, 3, bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9])))
# A 16-bit image claiming 60000 x 60000 pixels in a few bytes.
put("tiff_stack", "grey16_huge_claim.tif", tiff(60000, 60000, 16, 1, b"\1\2" * 8))
put("tiff_stack", "grey16_short_strip.tif", tiff(3, 2, 16, 1, b"\1\2\3", strip_bytes=12))

# --- material data base files ---
def material_file(block, release="2017", description="Test material"):
    return ("<Header>\nRelease %s\nCreator test\n</Header>\n\n<Description>\n%s\n</Description>\n\n"
            "<Material>\n%s\n</Material>\n" % (release, description, block))


put("material_db", "fluid_table", material_file(
    "Type Fluid\nFlow:Temperature 0,50\nFlow:Density 1000,990\nFlow:Viscosity 0.001,0.0005\n"
    "DiffusionCoefficient:Parameter Temperature\nDiffusionCoefficient:Temperature 30,40\n"
    "DiffusionCoefficient:Diffusivity 1e-9,2e-9\nColor:RGB 0,0,255"))
put("material_db", "solid", material_file(
    "Type Solid\nSolid:Parameter None\nSolid:Density 2700 [kg/m^3]\nElectrical:Parameter None\n"
    "Electrical:Type Orthotropic\nElectrical:Conductivity 5\nElectrical:Conductivity:InDirection 1\n"
    "Electrical:Conductivity:Orthogonal1 2\nElectrical:Conductivity:Orthogonal2 3\n"
    "Elasticity:MaterialLaw1:Type Isotropic\nElasticity:MaterialLaw1:YoungsModulus 70\n"
    "Elasticity:MaterialLaw2:Type Orthotropic", description="Aluminium <b>alloy</b>"))
put("material_db", "porous", material_file(
    "Type Porous\nPermeability:Parameter None\nPermeability:Type Anisotropic\nPermeability:PermeabilityX 1e-12\n"
    "Permeability:PermeabilityY 2e-12\nPermeability:PermeabilityZ 3e-12\nThermal:Fluid1:Name Air\n"
    "Thermal:Fluid1:Parameter None\nThermal:Fluid1:Conductivity 0.03\nThermal:Fluid4:Name Oil\n"
    "Table:Temperature 0,10,20,30\nTable:Conductivity 1,2,3", release="2018"))
put("material_db", "lists_of_other_lengths", material_file(
    "Type Fluid\nFlow:Temperature 0,10,20\nFlow:Density 1,2\nFlow:Viscosity\nElasticity:MaterialLaw9:Type x"))
put("material_db", "block_never_closed", "<Header>\nRelease 2017\n</Header>\n<Material>\nType Solid\n/* open")

# --- manufacturing data base items: the first byte picks the kind folder ---
MACHINE, MATERIAL_TYPE, WEB = range(3)
put("manufacturing_db", "machine_type", bytes([MACHINE]) + (
    "<MachineType>\n  Name Carding\n  Description \"A carding machine\"\n  ParamCount 2\n"
    "  <Parameter01>\n    Name Speed\n    Description \"Belt speed\"\n    Unit m/min\n"
    "    ValType CONTINUOUS\n    Range \"1,50\"\n    TypicalValue 10\n  </Parameter01>\n"
    "  <Parameter02>\n    Name Layers\n    Description \"\"\n    Unit \"\"\n    ValType ORDINAL\n"
    "    Range \"1,9\"\n    TypicalValue 3\n  </Parameter02>\n</MachineType>\n").encode())
put("manufacturing_db", "material_type", bytes([MATERIAL_TYPE]) + (
    "<MaterialType>\n  Name Felt\n  MachineTypeName Carding\n  Description \"Needled felt\"\n"
    "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
    "      ValType CONTINUOUS\n      Range \"0,1\"\n    </Parameter01>\n  </FunctionalParameters>\n"
    "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n"
    "      ValType CONTINUOUS\n      Unit mm\n      Range \"0,5\"\n      TypicalValue 2\n"
    "    </Parameter01>\n  </StructuralParameters>\n</MaterialType>\n").encode())
put("manufacturing_db", "web", bytes([WEB]) + (
    "<Material>\n  Name Web1\n  Description \"First web\"\n  MaterialTypeName Felt\n"
    "  MachineTypeName Carding\n"
    "  <MachineParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Speed\n"
    "      Value 12 [m/min]\n    </Parameter01>\n  </MachineParameters>\n"
    "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
    "      Value 0.5\n    </Parameter01>\n  </FunctionalParameters>\n"
    "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n"
    "      Value 1.5 [mm]\n    </Parameter01>\n  </StructuralParameters>\n</Material>\n").encode())
put("manufacturing_db", "machine_without_names", bytes([MACHINE]) + b"<MachineType>\n  ParamCount 3\n"
    b"  <Parameter02>\n    Name x\n  </Parameter02>\n</MachineType>\n")
put("manufacturing_db", "web_parameters_missing", bytes([WEB]) + b"<Material>\n  Name W\n  <MachineParameters>\n"
    b"    ParamCount 2\n  </MachineParameters>\n</Material>\n")

# --- colour maps: the first byte is the release of the colour bar settings ---
colour_map = ("NumberOfColors 3\nColor0RGB 0,0,255\nColor0Pos 0\nColor1RGB 0,255,0\nColor1Pos 16\nColor2RGB 255,0,0\n"
              "Color2Pos 32\nNumberOfOpacities 2\nOpacity0Pos 0\nOpacity0Value 0.8\nOpacity1Pos 32\n"
              "Opacity1Value 0.5\nDataRangeMode MANUAL\nUpperThreshold 1\nLowerThreshold 0\nInterpolationMode RGB\n")
put("colour_map", "three_colours", bytes([5]) + colour_map.encode())
put("colour_map", "old_release", bytes([2]) + (colour_map + "ColorBar:Shown 1\n").encode())
put("colour_map", "odd_points", bytes([5]) + b"NumberOfColors 4\nColor1RGB 300,-4\nColor2RGB a,b,c\n"
    b"Color3Pos 99999\nNumberOfOpacities 1\nOpacity0Value x\nInterpolationMode HSV\n")

# --- key-frame video settings with an interpolation map ---
put("key_frame_video", "two_key_frames", (
    "<Emitrex:KeyFrameVideoCMD>\n  FileName video.mpg\n  NumKeyFrames 3\n  <KeyFrame0>\n    Frames 10\n"
    "    <RendererData>\n      Camera:Heading 0\n      Camera:Zoom 1\n    </RendererData>\n  </KeyFrame0>\n"
    "  <KeyFrame1>\n    <RendererData>\n      Camera:Heading 90\n    </RendererData>\n  </KeyFrame1>\n"
    "  Frames 10,20\n  VideoQuality 2\n  QualityPattern \"-q %1\"\n  RepeatFrames 1\n  KeepImages false\n"
    "  Width 640\n  Height 480\n</Emitrex:KeyFrameVideoCMD>\n"
    "<InterpolationMap>\n  Camera:Heading \"DOUBLE;1;Constraint(0,360)\"\n"
    "  Camera:Position \"DOUBLE;3;KeyDescription(x,y,z)\"\n  Camera:Rotation \"DOUBLE;4;RotationInterpolation(a,b,c,d)\"\n"
    "  Shown \"BOOL;NotInterpolate;HIDE\"\n  Colour \"WHAT;2\"\n</InterpolationMap>\n"))
put("key_frame_video", "frames_missing", "FileName v.mpg\nNumKeyFrames 4\nFrames 1\nRepeatFrames -2\n")
# Spheres whose pile is higher than a voxel count can hold: refused, not cast.
put("sphere_packer", "distribution_pile_too_high.tsd", bytes([TSD, 17]) + b"1e-2 2000000000 1\n")
# Counts that a few bytes claim: refused, not allocated (hundreds of millions
# of colour points, key frames and parameters once).
put("colour_map", "count_past_its_keys", bytes([5]) + b"NumberOfColors 200000000\nNumberOfOpacities 100000000\n")
put("key_frame_video", "count_past_its_keys", "NumKeyFrames 100000000\n")
put("manufacturing_db", "count_past_two_digits", bytes([MACHINE]) + b"<MachineType>\n  Name x\n"
    b"  ParamCount 100000000\n</MachineType>\n")
# A voxel length so small that the world box counts no int holds: fatal, not cast.
put("airway_deck", "voxel_length_1e-300", airway_deck.replace("VoxelLength 1e-5", "VoxelLength 1e-300"))
