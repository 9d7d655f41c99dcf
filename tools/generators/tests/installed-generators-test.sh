#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks that the three
# console generators lie beside the dispatcher, packs 1000 equal spheres to
# 0.60 through the installed dispatcher as the packing command starts it, then
# runs the packing, foam and airway commands from a macro in the installed
# application, all with no build folder on PATH:
#   installed-generators-test.sh <cmake> <build folder> <python with scipy>
set -euo pipefail
cmake=$1
build=$2
python=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cmake" --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
for file in TS2017_externals.sh TS2017SpherePacker64 TS2017RuziriDevo64 bronvia; do
  [ -x "$tmp/prefix/bin/$file" ] || { echo "the installed tree lacks bin/$file" >&2; exit 1; }
done

work="$tmp/work"
mkdir "$work"
cat > "$work/packing.pde" <<'DECK'
PackMode 0
SphereVolumeDistribution packing.tsd
SolutionOutputFile packing
NumberOfBalls 1000
RandomSeed 11
SaveTwoPointCorelationFile 0
AnalyzeCniContacts 0
NX 100
NY 100
NZ 100
MaximalTime 0.05
MaxNumberOfSteps 100000
PackingDensity 0.60
DECK
echo "0.0001 1000 1" > "$work/packing.tsd"
status=0
(cd "$tmp" && env -i HOME="$tmp" PATH=/usr/local/bin:/usr/bin:/bin TESSARO_SETTINGS_DIR="$tmp/settings" \
  "$tmp/prefix/bin/TS2017_externals.sh" local rozodezovaz packing.pde 1 "$work") > "$tmp/run.log" 2>&1 || status=$?
if [ $status -ne 0 ] || [ ! -f "$work/packing.tad" ] || [ ! -f "$work/result.txt" ]; then
  cat "$tmp/run.log"
  echo "the installed packer failed (exit code $status)" >&2
  exit 1
fi

# result.txt is the solid fraction of the written spheres, at least the
# target, and no periodic pair overlaps.
"$python" - "$work/packing.tad" "$work/result.txt" <<'PY'
import math, re, sys
import numpy as np
from scipy.spatial import cKDTree

text = open(sys.argv[1]).read()
domain = re.search(r"<Domain>(.*?)</Domain>", text, re.S).group(1)
value = lambda key: float(re.search(r"\b%s\s+(\S+)" % key, domain).group(1))
box = np.array([value("NX"), value("NY"), value("NZ")]) * value("VoxelLength")
objects = re.findall(r"<Object\d+>(.*?)</Object\d+>", text, re.S)
centres = np.array([[float(v) for v in re.search(r"Position\s+(\S+)", o).group(1).split(",")] for o in objects])
radii = np.array([float(re.search(r"Diameter\s+(\S+)", o).group(1)) / 2 for o in objects])
assert len(objects) == 1000, len(objects)
fraction = (4.0 / 3.0 * math.pi * radii ** 3).sum() / box.prod()
result = float(open(sys.argv[2]).read())
assert result >= 0.60, result
assert abs(result - fraction) <= 1e-6, (result, fraction)
tree = cKDTree(np.mod(centres, box), boxsize=box)
pairs = tree.query_pairs(2 * radii.max() * (1 - 1e-7), output_type="ndarray")
assert len(pairs) == 0, "%d pairs closer than contact" % len(pairs)
print("the installed packer reached %.6f without overlaps" % result)
PY

# The installed application runs the generator commands from a macro the way
# a user would, through the dispatcher of its own folder: the packing, the
# Kelvin foam, the airways, and a foam the generator refuses.
app="$tmp/app"
mkdir "$app"
cat > "$app/run.tmc" <<'MACRO'
<Header>
  Release 2017
  Revision 21112
</Header>
<Macro>
Psammel:RozoDezovaz {
  ResultFileName Pack.tsr
  NumberOfBalls 400
  NumberOfMaxSteps 100000
  MaximalTime 0.01
  PackingDensity 0.55
  RandomSeed 3
  SphereDrawType 1
  MaterialMode MaterialID
  MaterialIDMode MaterialIDPerObjectType
  NX 120
  NY 120
  NZ 120
  VoxelLength 6.25e-06
  <SizeDistribution>
    Probability 1
    Diameter 0.0001
    MaterialIDs 1
  </SizeDistribution>
}
Tessaro:SaveFile {
  FileName pack.tst
}
Tessaro:SaveFile {
  FileName pack.tad
}
RuziriDevo:KelvinStructure {
  ResultFileName Foam.tsr
  MaterialMode MaterialID
  StrutMaterialID 1
  FaceMaterialID 2
  ClosedCellFoam false
  ClosedProbability 0
  StrutShape Circular
  StrutThinning 0
  RandomSeed 3
  StrutDiameter:Type 0
  StrutDiameter:Value 8e-06
  StrutWallThickness:Type 0
  StrutWallThickness:Value 2e-06
  FaceThickness:Type 0
  FaceThickness:Value 2e-06
  GridLengthX 0.0001
  GridLengthY 0.0001
  GridLengthZ 0.0001
  VoxelLength 2e-06
  Inlet 0
  Outlet 0
  NumberSymCellsX 1
  NumberSymCellsY 1
  NumberSymCellsZ 1
}
Tessaro:SaveFile {
  FileName foam.tst
}
Pulmavo:CreateLung {
  FileName Lung.tsr
  ThresholdValue 0.1
  Accuracy 8
  Minimum 0.1
  Exclusion 2
  DiameterExponent 3
  ChildLength 3
  RightLength 2
  LeftLength 0.5
  VoxelLength 0.01
}
Tessaro:SaveFile {
  FileName lung.tst
}
</Macro>
MACRO
mkdir "$app/bad"
{ sed -n '1,5p' "$app/run.tmc"
  sed -n '/^RuziriDevo:KelvinStructure/,/FileName foam.tst/p' "$app/run.tmc" | sed 's/GridLengthX 0.0001/GridLengthX 0/'
  echo "}"
  echo "</Macro>"; } > "$app/bad/bad.tmc"
appenv=(env -i HOME="$tmp" PATH=/usr/local/bin:/usr/bin:/bin QT_QPA_PLATFORM=offscreen TESSARO_SETTINGS_DIR="$app/settings")
status=0
(cd "$app" && "${appenv[@]}" "$tmp/prefix/bin/tessaro2017" -s run.tmc) > "$app/run.log" 2>&1 || status=$?
for command in Psammel:RozoDezovaz RuziriDevo:KelvinStructure Pulmavo:CreateLung; do
  if [ $status -ne 0 ] || ! grep -q "Successfully executed $command\." "$app/run.log"; then
    cat "$app/run.log"
    echo "the installed application did not run $command (exit code $status)" >&2
    exit 1
  fi
done
if ! grep -qE "Executing $tmp/prefix/bin/TS2017_externals\.sh local rozodezovaz Pack\.pde 1\$" "$app"/settings/log/*.log; then
  cat "$app"/settings/log/*.log
  echo "the installed application did not start the packer through its own dispatcher" >&2
  exit 1
fi
[ "$(cat "$app/Pack/Pack.tsd")" = "0.00010000000000000000479 400 1" ] || { echo "wrong size file: $(cat "$app/Pack/Pack.tsd")" >&2; exit 1; }
status=0
(cd "$app/bad" && "${appenv[@]}" TESSARO_SETTINGS_DIR="$app/bad/settings" "$tmp/prefix/bin/tessaro2017" -s bad.tmc) \
  > "$app/bad/run.log" 2>&1 || status=$?
if [ $status -eq 0 ] || ! grep -q "The grid length must be positive\." "$app/bad/run.log" || [ -f "$app/bad/foam.tst" ]; then
  cat "$app/bad/run.log"
  echo "the installed application did not report the generator's error (exit code $status)" >&2
  exit 1
fi

# The packing's density is its result file's, numpy counts the same solid in
# the saved structure; the foam and the airway grids have their sizes.
"$python" - "$app" <<'PY'
import re, struct, sys
import numpy as np

folder = sys.argv[1]
def grid(name):
    data = open("%s/%s" % (folder, name), "rb").read()
    assert data[:4] == b"tst1", name
    offset, nx, ny, nz = struct.unpack("<4I", data[4:20])
    runs = np.frombuffer(data[20:offset], dtype=np.uint8).reshape(-1, 2)
    v = np.repeat(runs[:, 1], runs[:, 0].astype(np.int64))
    assert v.size == nx * ny * nz, name
    return (nx, ny, nz), v
shape, v = grid("pack.tst")
assert shape == (120, 120, 120), shape
density = float(open(folder + "/Pack/result.txt").read().split()[0])
result = open(folder + "/Pack.tsr").read()
# The result map repeats the target among the parameters; the packed
# density is among the results.
stated = [float(x) for x in re.findall(r"PackingDensity\s+(\S+)", result)]
assert any(abs(x - density) <= 1e-9 * density for x in stated), (stated, density)
fraction = np.count_nonzero(v) / v.size
assert abs(fraction - density) <= 0.02, (fraction, density)
spheres = len(re.findall(r"\bType +Sphere\b", open(folder + "/pack.tad").read()))
assert spheres == 400, spheres
shape, v = grid("foam.tst")
assert shape[0] == 50 and shape[2] == 50, shape
lung = open(folder + "/Lung/Lung.tad").read()
world = tuple(int(re.search(r"World:%s (\d+)" % a, lung).group(1)) for a in ("NX", "NY", "NZ"))
shape, v = grid("lung.tst")
assert shape == world and shape[0] > 1, (shape, world)
print("the installed application packed %.4f (numpy %.4f) and built the foam and the airways" % (density, fraction))
PY
