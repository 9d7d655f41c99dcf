#!/usr/bin/env bash
# Dispatcher of the installation: maps a script name to its console program
# and runs it in the working folder.
#
#   TS2017_externals.sh <local|remote> <script> <script arguments...> [Detached] <working folder>
#
# Solver scripts take: deck, processes, machines, machine file or "SCRIPT".
# The program is exec'd, so signals reach it and its exit code is ours.
set -u

me=$(basename "$0")
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "$me: $*" >&2
  exit "${exitCode:-2}"
}

[ $# -ge 3 ] || fail "usage: $me <local|remote> <script> <arguments...> [Detached] <working folder>"

hostMode=$1
script=$2
shift 2
workingFolder=${!#}
args=("${@:1:$#-1}")
detached=0
if [ ${#args[@]} -gt 0 ] && [ "${args[-1]}" = "Detached" ]; then
  detached=1
  unset 'args[-1]'
fi

case "$hostMode" in
  local|remote) ;;
  *) fail "unknown host mode '$hostMode' (expected 'local' or 'remote')" ;;
esac

# The text editor of the "editor" script; any program taking a file name will do.
editorpath=xdg-open
# The video encoder of the "animate" and "h264" scripts, called with ffmpeg's options.
encoderpath=ffmpeg

# Programs are looked up beside this script first, then on PATH.
locate() {
  if [ -x "$here/$1" ]; then
    echo "$here/$1"
  else
    command -v -- "$1" 2>/dev/null
  fi
}

require() {
  program=$(locate "$1") || program=
  if [ -z "$program" ]; then
    local searched=${PATH:-}
    searched=${searched//:/"', '"}
    exitCode=127 fail "the program '$1' for script '$script' is not installed (looked in '$here' and on PATH)." \
      "Folders searched: '$here' (the installation folder, beside $me), then the PATH folders '$searched'." \
      "To fix it, run the programs from one folder (a build tree's bin folder or a 'cmake --install' tree)" \
      "so that '$1' lies in '$here', or add the folder that holds it to PATH."
  fi
}

cd -- "$workingFolder" || fail "cannot change to the working folder '$workingFolder'"

run() {
  if [ $detached -eq 1 ]; then
    setsid "$@" </dev/null >/dev/null 2>&1 &
    exit 0
  fi
  exec "$@"
}

# The encoder writes a partial file beside the video, which replaces the
# video only once the encoder has ended well: an encoder that fails (a full
# disk, a cancelled run) leaves the previous video whole. The partial name
# keeps the extension, from which the encoder takes the container.
partialVideo() {
  local dir base
  dir=$(dirname -- "$1")
  base=$(basename -- "$1")
  [ -d "$dir" ] || exitCode=1 fail "cannot write the video '$1': '$dir' is not a folder"
  case "$base" in
    *.*) echo "$dir/.${base%.*}.partial$$.${base##*.}" ;;
    *) echo "$dir/.$base.partial$$" ;;
  esac
}
placeVideo() {
  local status=$1
  if [ "$status" -eq 0 ]; then
    mv -f -- "$partial" "$2" || status=1
  fi
  rm -f -- "$partial"
  return "$status"
}

# OpenMP workers that spin while they wait take the cores another job needs,
# so two solvers on one machine each run several times slower. Unless the
# caller chose a policy, the solvers wait passively.
waitPolicy() {
  if [ -z "${OMP_WAIT_POLICY+set}" ] && [ -z "${GOMP_SPINCOUNT+set}" ]; then
    export OMP_WAIT_POLICY=PASSIVE
  fi
}

# A solver started under mpirun with the machine file when one was written.
runMpi() {
  local np=$1
  shift
  require mpirun
  local mpirun=$program
  local hostfile=()
  if [ "$machineFile" != "SCRIPT" ] && [ -n "$machineFile" ]; then
    [ -f "$machineFile" ] || fail "the machine file '$machineFile' does not exist in '$workingFolder'"
    hostfile=(--hostfile "$machineFile")
  fi
  # mpirun passes its environment to local ranks only; remote ranks get the
  # wait policy by name.
  local forward=()
  for name in OMP_WAIT_POLICY GOMP_SPINCOUNT; do
    [ -n "${!name+set}" ] && forward+=(-x "$name")
  done
  run "$mpirun" "${hostfile[@]}" "${forward[@]}" -np "$np" "$@"
}

solverArgs() {
  [ ${#args[@]} -ge 1 ] || fail "script '$script' needs the deck as its first argument"
  deck=${args[0]}
  processes=${args[1]:-1}
  machineFile=${args[3]:-SCRIPT}
  [[ "$processes" =~ ^[0-9]+$ ]] && [ "$processes" -ge 1 ] || fail "invalid number of processes '$processes'"
  waitPolicy
}

serial() {
  solverArgs
  require "$1"
  run "$program" "$deck"
}

parallel() {
  solverArgs
  require "$1"
  runMpi "$processes" "$program" "$deck"
}

case "$script" in
  diffusion|zezizudo|stokes_fi|stokes_durozozuv|derozuv|derozuv_force)
    serial TS2017PdeSolver64 ;;
  diffusion_parallel|zezizudo_parallel|stokes_fi_parallel|durozozuv_parallel|derozuv_parallel)
    parallel TS2017PdeSolver64MsMpi ;;
  stokes_ramix) serial Ramix ;;
  kestraneVOX) serial Dovuvazo2017-ROD64 ;;
  kestraneAF) serial Dovuvazo2017-AF64 ;;
  tracker)
    solverArgs
    if [ "$processes" -gt 1 ]; then parallel TS2017Tracker64MsMpi; else serial TS2017Tracker64; fi ;;
  ruziridevo) serial TS2017RuziriDevo64 ;;
  rozodezovaz) serial TS2017SpherePacker64 ;;
  bronvia) serial bronvia ;;
  abaqus)
    [ ${#args[@]} -ge 1 ] || fail "script 'abaqus' needs the job name"
    require abaqus
    run "$program" "job=${args[0]}" "cpus=${args[1]:-1}" interactive ;;
  fluent)
    [ ${#args[@]} -ge 2 ] || fail "script 'fluent' needs the journal and the report file"
    require fluent
    if [ $detached -eq 1 ]; then run "$program" 3ddp -g -i "${args[0]}"; fi
    exec "$program" 3ddp -g -i "${args[0]}" >"${args[1]}" ;;
  vodaziz) require vodaziz; run "$program" "${args[@]}" ;;
  zip)
    # <archive base name> <folder or file to add> <1>
    [ ${#args[@]} -ge 2 ] || fail "script 'zip' needs the archive's base name and the item to add"
    require zip
    run "$program" -r -q "${args[0]}.zip" "${args[1]}" ;;
  uzip)
    # <archive> <folder to extract into>
    [ ${#args[@]} -ge 2 ] || fail "script 'uzip' needs the archive and the target folder"
    require unzip
    run "$program" -q "${args[0]}" -d "${args[1]}" ;;
  h264)
    # <frame count> <video file> <printf pattern of the numbered PNG frames>
    [ ${#args[@]} -ge 3 ] || fail "script 'h264' needs the frame count, the video file and the frame pattern"
    require "$encoderpath"
    partial=$(partialVideo "${args[1]}") || exit
    trap 'rm -f -- "$partial"' EXIT
    "$program" -nostdin -y -loglevel error -framerate 25 -start_number 1 -i "${args[2]}" \
      -frames:v "${args[0]}" -c:v libx264 -pix_fmt yuv420p "$partial"
    placeVideo $? "${args[1]}"
    exit $? ;;
  animate)
    # <parameter file> <processes>: OUTPUT, INPUT_DIR and the frame list
    # between INPUT and END_INPUT; each listed file is one video frame.
    [ ${#args[@]} -ge 1 ] || fail "script 'animate' needs the parameter file"
    [ -r "${args[0]}" ] || fail "cannot read the parameter file '${args[0]}'"
    require "$encoderpath"
    output= inputDir= inList=0
    list="${args[0]%.*}.ffconcat"
    printf 'ffconcat version 1.0\n' >"$list" || fail "cannot write '$list'"
    while IFS= read -r line || [ -n "$line" ]; do
      case "$line" in
        "OUTPUT "*) output=${line#OUTPUT } ;;
        "INPUT_DIR "*) inputDir=${line#INPUT_DIR } ;;
        INPUT) inList=1 ;;
        END_INPUT) inList=0 ;;
        *) if [ $inList -eq 1 ] && [ -n "$line" ]; then
             file="$inputDir/$line"
             printf "file '%s'\nduration 0.04\n" "${file//\'/\'\\\'\'}" >>"$list"
           fi ;;
      esac
    done <"${args[0]}"
    [ -n "$output" ] || fail "the parameter file '${args[0]}' names no OUTPUT"
    # The encoder's progress as the "FRAME <n> (I)" lines the caller reads.
    partial=$(partialVideo "$output") || exit
    trap 'rm -f -- "$partial" "$list"' EXIT
    "$program" -nostdin -y -loglevel error -nostats -progress pipe:1 -f concat -safe 0 -i "$list" \
      -c:v mpeg1video -q:v 4 -r 25 "$partial" | while IFS= read -r line; do
        case "$line" in frame=*) echo "FRAME ${line#frame=} (I)" ;; esac
      done
    placeVideo "${PIPESTATUS[0]}" "$output"
    exit $? ;;
  tabellix)
    program=$(locate localc) || program=$(locate libreoffice) || program=
    [ -n "$program" ] || exitCode=127 fail "no spreadsheet program ('localc' or 'libreoffice') is installed"
    run "$program" "${args[@]}" ;;
  quantrel) require octave; run "$program" "${args[@]}" ;;
  editor)
    [ ${#args[@]} -ge 1 ] || fail "script 'editor' needs the file to open"
    require "$editorpath"
    run "$program" "${args[0]}" ;;
  *) fail "unknown script name '$script'" ;;
esac
