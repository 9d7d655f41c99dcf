#!/usr/bin/env bash
# The main job: builds the system, generates a random sphere composite, runs a
# macro in the desktop application's command-line mode that loads, saves and
# hashes it, and computes its effective thermal conductivity with the console
# PDE solver (explicit-jump heat solve along x, y and z), printing the results.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release

solver="$root/build/release/tools/pdesolver/TS2017PdeSolver64"
app="$root/build/release/app/main/tessaro2017"
work="$root/build/main-job"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

/usr/bin/python3 "$root/scripts/mainjob/make_composite.py" 48 40 6 2017 composite.tst
# The application keeps its settings beside the job, not in a home folder.
export TESSARO_SETTINGS_DIR="$work/settings"
cp "$root/scripts/mainjob/composite.tmc" .
"$app" -s composite.tmc > macro.log 2>&1 || { cat macro.log; exit 1; }
echo "== macro result file (tessaro2017 -s composite.tmc) =="
sed -n '/<Geometry>/,/<\/Geometry>/p' composite-hash.tsr
# The saved file has the same runs after its header, followed by the
# material map that the application appends.
size=$(stat -c %s composite.tst)
if cmp -s <(tail -c +9 composite.tst) <(tail -c +9 composite-saved.tst | head -c $((size - 8))); then
  echo "the saved structure holds the same voxel runs as the generated one"
else
  echo "the saved structure's voxel runs differ from the generated ones" >&2
  exit 1
fi

printf 'Materials 2\nBeta0 0.2\nBeta1 5.0\n' > beta.txt
for dir in x y z; do
  cat > heat-$dir.pde <<DECK
Equation HEAT
GeometryDescriptionFile composite.tst
SolutionOutputFile heat-$dir.hht
ResultsFileName result-$dir.txt
MaterialBetaFile beta.txt
ComputationDirection $dir
MaxIterationNumber 500
StoppingTolerance 1e-6
StoppingToleranceType ExplicitJump
NumberOfThreads $(nproc)
DECK
  "$solver" heat-$dir.pde > solver-$dir.log
done

echo "Matrix conductivity 0.2 W/(m K), sphere conductivity 5.0 W/(m K)"
for dir in x y z; do
  axis=$(( $(printf '%d' "'$dir") - 120 ))
  value=$(grep -E "^ *EffectiveCoefficient$axis " result-$dir.txt | awk '{print $2}')
  echo "effective conductivity along $dir: $value W/(m K)"
done
echo "Result files are in $work"
