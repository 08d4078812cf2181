#!/usr/bin/env bash
# Equal-time quality of Orvane's CPU path tracer against Blender Cycles (CPU) on the Cornell box, 256 x 256,
# 16 bounces, for several configurations of ours in one run: each renderer's own converged reference (ours: one
# per pixel filter, since another filter converges to another image, while another light choice converges to
# the same one), then a series of sample counts; prints per renderer, configuration and count the sampling
# seconds, paths/s, the MSE against its own reference and the efficiency 1 / (MSE x seconds), with the ratios to
# the peer's at the same count. The efficiency ratio is the inverse of the ratio of MSEs at equal time.
#
# usage: compare_quality.sh ORVANE_BUILD_DIR [OUT_DIR]
#   env: REF_SPP_ORVANE (2048) REF_SPP_CYCLES (8192) SERIES ("16 32 64 128")
#        CPUS     processors for every render (taskset list; default: all)
#        THREADS  threads of both renderers (default: the processors in CPUS, else nproc)
#        CONFIGS  configurations of ours, one a line: NAME [lib=DIR] [--set key=value]...
#                 (lib=DIR: the directory of another liborvane.so, put first on LD_LIBRARY_PATH, e.g. a build
#                 with another candidate count; the settings whose key starts with "filter" pick the reference)
#                 default: one line "default" (the scene's settings)
# needs: blender, python3-openimageio, python3-numpy (Debian packages)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
peer=${PEER_DIR:-$here/../../../shared/peer}; peer=$(cd "$peer" && pwd)
build=$(cd "${1:?usage: compare_quality.sh ORVANE_BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$(mktemp -d)}; mkdir -p "$out"; out=$(cd "$out" && pwd)
scene_json=$peer/../scenes/cornell_box.json; scene_kss=$build/examples/scenes/cornell_box.kss
orvane=$build/examples/orvane-render; W=256; D=16
py=/usr/bin/python3
pin=(); [[ -n ${CPUS:-} ]] && pin=(taskset -c "$CPUS")
if [[ -n ${THREADS:-} ]]; then T=$THREADS
elif [[ -n ${CPUS:-} ]]; then T=$(taskset -c "$CPUS" nproc)
else T=$(nproc); fi
CONFIGS=${CONFIGS:-default}

cycles_seconds() { $py - "$1" <<'PY'
import re, sys
t0 = t1 = None
for line in open(sys.argv[1], errors="replace"):
    m = re.search(r"\| Time:(\d+):(\d+\.\d+) \|", line)
    if not m: continue
    s = int(m.group(1)) * 60 + float(m.group(2))
    if re.search(r"\| Sample 0/\d+", line) and t0 is None: t0 = s
    if line.rstrip().endswith("| Finished"): t1 = s
print("%.2f" % (t1 - t0) if t0 is not None and t1 is not None else "nan")
PY
}

# The configurations: names, library directories, settings, and the reference (filter settings) of each.
names=(); libs=(); sets=(); refs=()
while read -r name rest; do
  [[ -z ${name:-} || $name == \#* ]] && continue
  lib=""; args=""; filt=""
  read -r -a words <<<"${rest:-}"
  for ((i = 0; i < ${#words[@]}; ++i)); do
    w=${words[i]}
    if [[ $w == lib=* ]]; then lib=$(cd "${w#lib=}" && pwd)
    elif [[ $w == --set ]]; then
      kv=${words[i + 1]:?"--set needs key=value in config $name"}; ((++i))
      args+=" --set $kv"; [[ $kv == filter* ]] && filt+=" --set $kv"
    else echo "config $name: unknown word $w" >&2; exit 2; fi
  done
  names+=("$name"); libs+=("$lib"); sets+=("$args"); refs+=("$filt")
done <<<"$CONFIGS"

ref_name() {  # the reference image's name for filter settings $1
  local key; key=$(echo "$1" | sed -e 's/--set //g' -e 's/^ *//' -e 's/[ =]/_/g')
  echo "orv_ref${key:+_$key}"
}

# render_orvane LIBDIR "SETTINGS" SPP NAME: prints sampling seconds (the host's own "rendered N samples in S s")
render_orvane() {
  local lib=$1 settings=$2
  # shellcheck disable=SC2086
  env ${lib:+LD_LIBRARY_PATH=$lib} "${pin[@]}" "$orvane" "$scene_kss" --integrator 0 --spp "$3" --width $W \
    --height $W --depth $D --threads "$T" --aovs "" $settings --out "$out/$4" >"$out/$4.log" 2>&1
  grep -o 'rendered [0-9]* samples in [0-9.]* s' "$out/$4.log" | tail -1 | awk '{print $5}'
}
render_cycles() {  # SPP NAME SEED
  CYCLES_SEED=$3 "${pin[@]}" blender -b --factory-startup -P "$peer/cycles_render.py" -- "$scene_json" \
    "$out/$2.exr" $W "$1" "$T" $D >"$out/$2.log" 2>&1
  cycles_seconds "$out/$2.log"
}

echo "processors ${CPUS:-all}, threads $T, ${W}x$W, $D bounces, series ${SERIES:-16 32 64 128}"
for ((c = 0; c < ${#names[@]}; ++c)); do
  echo "config ${names[c]}:${libs[c]:+ lib=${libs[c]}}${sets[c]:- (scene settings)}; reference $(ref_name "${refs[c]}")"
done
: >"$out/configs.txt"  # name and reference of each configuration, for split_mse.py
for ((c = 0; c < ${#names[@]}; ++c)); do echo "${names[c]} $(ref_name "${refs[c]}")" >>"$out/configs.txt"; done
declare -A done_ref=()
for ((c = 0; c < ${#names[@]}; ++c)); do
  r=$(ref_name "${refs[c]}"); [[ -n ${done_ref[$r]:-} ]] && continue
  s=$(render_orvane "" "${refs[c]}" "${REF_SPP_ORVANE:-2048}" "$r"); done_ref[$r]=1
  echo "reference $r: ${REF_SPP_ORVANE:-2048} spp, $s s"
done
s=$(render_cycles "${REF_SPP_CYCLES:-8192}" cy_ref 7); echo "reference cy_ref: ${REF_SPP_CYCLES:-8192} spp, $s s"

rows=$out/rows.txt; : >"$rows"
echo "renderer/config spp seconds paths/s paths-ratio mse efficiency efficiency-ratio"
for n in ${SERIES:-16 32 64 128}; do
  cs=$(render_cycles "$n" "cycles_$n" 1)
  cm=$($py "$peer/imgstat.py" mse "$out/cycles_$n.exr" "$out/cy_ref.exr")
  awk -v n="$n" -v s="$cs" -v m="$cm" -v p=$((W * W)) 'BEGIN{printf "cycles %s %s %.4g 1 %.4g %.4g 1\n", n, s, p*n/s, m, 1/(m*s)}' \
    | tee -a "$rows"
  for ((c = 0; c < ${#names[@]}; ++c)); do
    img=orv_${names[c]}_$n
    s=$(render_orvane "${libs[c]}" "${sets[c]}" "$n" "$img")
    m=$($py "$peer/imgstat.py" mse "$out/$img.exr" "$out/$(ref_name "${refs[c]}").exr")
    awk -v r="${names[c]}" -v n="$n" -v s="$s" -v m="$m" -v cs="$cs" -v cm="$cm" -v p=$((W * W)) \
      'BEGIN{printf "%s %s %s %.4g %.3g %.4g %.4g %.3g\n", r, n, s, p*n/s, cs/s, m, 1/(m*s), (cm*cs)/(m*s)}' \
      | tee -a "$rows"
  done
done
echo; echo "by configuration:"
for name in cycles "${names[@]}"; do
  echo "-- $name"; awk -v r="$name" '$1 == r' "$rows"
done
echo; echo "converged means:"
for r in "${!done_ref[@]}"; do echo "$r: $($py "$peer/imgstat.py" mean "$out/$r.exr")"; done
echo "cy_ref: $($py "$peer/imgstat.py" mean "$out/cy_ref.exr")"
echo "images and logs in $out"
