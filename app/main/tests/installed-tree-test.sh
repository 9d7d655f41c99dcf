#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and runs the diffusion
# example macro with the installed application, with no build folder on PATH:
#   installed-tree-test.sh <cmake> <build folder> <macro>
set -euo pipefail
cmake=$1
build=$2
macro=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cmake" --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }
for file in tessaro2017 TS2017PdeSolver64 TS2017_externals.sh tessaro_hosts_default.ini Python/ts/prologue.py; do
  [ -e "$tmp/prefix/bin/$file" ] || { echo "the installed tree lacks bin/$file" >&2; exit 1; }
done
# Test-only programs stay in the build tree.
for file in "$tmp"/prefix/bin/fuzz_* "$tmp"/prefix/bin/tessaro_fake_tracker "$tmp"/prefix/bin/tessaro_test_precompiled*; do
  [ ! -e "$file" ] || { echo "the installed tree holds the test program ${file#$tmp/prefix/}" >&2; exit 1; }
done

mkdir "$tmp/work"
cp "$macro" "$tmp/work/"
cd "$tmp/work"
status=0
env -i HOME="$tmp" PATH=/usr/local/bin:/usr/bin:/bin TESSARO_SETTINGS_DIR="$tmp/settings" QT_QPA_PLATFORM=offscreen \
  "$tmp/prefix/bin/tessaro2017" -s "$(basename "$macro")" > run.log 2>&1 || status=$?
if [ $status -ne 0 ] || ! grep -qx "Successfully executed Osmivar:SimulateDiffusion." run.log; then
  cat run.log
  echo "the installed application failed the macro (exit code $status)" >&2
  exit 1
fi
# One pore material: the structure conducts with its own coefficient.
value=$(sed -n '/<ResultMap>/,$p' Diffusion.tsr | awk '$1 == "Diffusivity33" {print $2; exit}')
awk -v d="$value" 'BEGIN { exit !(d != "" && d > 2e-5 - 2e-14 && d < 2e-5 + 2e-14) }' \
  || { echo "Diffusivity33 is '$value', expected 2e-05" >&2; exit 1; }
echo "the installed tree ran the macro: Diffusivity33 $value"
