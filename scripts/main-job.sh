#!/usr/bin/env bash
# The main job: builds the system, then
#  1. runs a macro in the desktop application's command-line mode that
#     generates a random short-fibre structure and computes its effective
#     diffusivity along x, y and z (solver launcher, dispatcher script and the
#     console PDE solver), printing the coefficients from the result file;
#  2. generates the same fibre structure again and computes its permeability
#     along z with the explicit-jump and the DurozoZUV Stokes solvers;
#  3. generates a random sphere composite, loads, saves and hashes it through
#     another macro and computes its effective thermal conductivity with the
#     console PDE solver started directly with its input decks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release

# The programs and the dispatcher script share the build tree's bin folder.
solver="$root/build/release/bin/TS2017PdeSolver64"
app="$root/build/release/bin/tessaro2017"
work="$root/build/main-job"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The application keeps its settings beside the job, not in a home folder;
# the dispatcher script finds the console solvers beside itself.
export TESSARO_SETTINGS_DIR="$work/settings"
cp "$root/scripts/mainjob/fibres-diffusion.tmc" .
"$app" -s fibres-diffusion.tmc > fibres.log 2>&1 || { cat fibres.log; exit 1; }
echo "== random fibre structure (Nemavo:CreateTAD, Fibres.tsr) =="
grep -m2 -E "^ *(SolidVolumePercentage|NumberOfObjects) " <(sed -n '/<ResultMap>/,$p' Fibres.tsr)
echo "== effective diffusivity (Osmivar:SimulateDiffusion, Diffusion.tsr; air 2e-05 m^2/s) =="
grep -E "^ *(Diffusivity(11|22|33)|StoppingCriteria[XYZ]|Iterations[XYZ]) " Diffusion.tsr
echo

cp "$root/scripts/mainjob/fibres-flow.tmc" .
"$app" -s fibres-flow.tmc > flow.log 2>&1 || { cat flow.log; exit 1; }
for result in FlowEJ.tsr FlowDurozoZUV.tsr; do
  echo "== permeability along z ($result; air at 0.02 Pa) =="
  grep -E "^ *(Permeability33|PermeabilityInMDZ|GurleyZ|FlowResistivityZ|StoppingCriteriaZ|IterationsZ) " "$result"
done
echo

cp "$root/scripts/mainjob/fibres-elasticity.tmc" .
"$app" -s fibres-elasticity.tmc > elasticity.log 2>&1 || { cat elasticity.log; exit 1; }
echo "== effective stiffness of the fibre composite (Tensivar:SolveKestraneVOX, Elasticity.tsr; matrix E 1 GPa, fibres E 10 GPa) =="
grep -m1 -E "^ *Stiffness " Elasticity.tsr | awk '{split($2, c, ","); printf "C11 %s  C22 %s  C33 %s  C44 %s  C55 %s  C66 %s  C12 %s  C21 %s [GPa]\n", c[1], c[8], c[15], c[22], c[29], c[36], c[2], c[7]}'
echo

/usr/bin/python3 "$root/scripts/mainjob/make_composite.py" 48 40 6 2017 composite.tst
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
