#!/usr/bin/env bash
# The main job: builds the system, generates a random sphere composite and
# computes its effective thermal conductivity with the console PDE solver
# (explicit-jump heat solve along x, y and z), then prints the results.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release

solver="$root/build/release/tools/pdesolver/TS2017PdeSolver64"
work="$root/build/main-job"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

/usr/bin/python3 "$root/scripts/mainjob/make_composite.py" 48 40 6 2017 composite.tst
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
