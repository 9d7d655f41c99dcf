#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks that the three
# console generators lie beside the dispatcher, and packs 1000 equal spheres
# to 0.60 through the installed dispatcher as the packing command starts it,
# with no build folder on PATH:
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
