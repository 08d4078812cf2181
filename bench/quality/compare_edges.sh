#!/usr/bin/env bash
# Per-sample error of orvane-render (mega-kernel) and the peer renderer on the Cornell box, 256 x 256,
# 16 bounces, split into the lamp's edge pixels and the rest (edge_mse.py). Each renderer is measured
# against its own converged reference; every count is rendered REPS times (a new seed each) and averaged.
#
# usage: compare_edges.sh ORVANE_BUILD_DIR OUT_DIR
#   env: FILTERS ("gauss box": our filters; gauss is the default settings, box is --set filterType=0),
#        PEER (1: also the peer), REF_SPP_ORVANE (2048), REF_SPP_PEER (8192), SERIES ("16 32 64 128"),
#        REPS (3), PEER_DIR (../shared/peer beside the repository)
# Existing images in OUT_DIR are kept, so a second run only adds what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: compare_edges.sh ORVANE_BUILD_DIR OUT_DIR}" && pwd)
out=${2:?usage: compare_edges.sh ORVANE_BUILD_DIR OUT_DIR}; mkdir -p "$out"
peer=${PEER_DIR:-$here/../../../shared/peer}
orvane=$build/examples/orvane-render; kss=$build/examples/scenes/cornell_box.kss
py=/usr/bin/python3; T=$(nproc)
series=${SERIES:-16 32 64 128}; reps=${REPS:-3}
ours() {  # ours FILTER SPP NAME
  local extra=""; [[ $1 == box ]] && extra="--set filterType=0 --set filterSizeFloat=1"
  [[ -f $out/$3.exr ]] && return
  # The seed comes from the clock in seconds: never two renders in one second.
  sleep 1.1
  "$orvane" "$kss" --integrator 0 --spp "$2" --width 256 --height 256 --depth 16 --aovs "" $extra \
    --out "$out/$3" >"$out/$3.log" 2>&1
}
theirs() {  # theirs SPP NAME SEED
  [[ -f $out/$2.exr ]] && return
  CYCLES_SEED=$3 blender -b --factory-startup -P "$peer/cycles_render.py" -- "$peer/../scenes/cornell_box.json" \
    "$out/$2.exr" 256 "$1" "$T" 16 >"$out/$2.log" 2>&1
}
[[ ${PEER:-1} == 1 ]] && theirs "${REF_SPP_PEER:-8192}" peer_ref 7
for f in ${FILTERS:-gauss box}; do ours "$f" "${REF_SPP_ORVANE:-2048}" "${f}_ref"; done
# The band is taken from a converged box-filtered image: the peer's when there is one, else ours.
mask=$out/peer_ref.exr; [[ -f $mask ]] || { ours box "${REF_SPP_ORVANE:-2048}" box_ref; mask=$out/box_ref.exr; }
echo "renderer spp edge_pixels rest_pixels mse edge_mse rest_mse edge_share"
for n in $series; do
  names=()
  if [[ ${PEER:-1} == 1 ]]; then
    for k in $(seq 1 "$reps"); do theirs "$n" "peer_${n}_$k" "$k"; names+=("$out/peer_${n}_$k.exr"); done
    echo "peer $n $($py "$here/edge_mse.py" "$mask" "$out/peer_ref.exr" "${names[@]}")"
  fi
  for f in ${FILTERS:-gauss box}; do
    names=()
    for k in $(seq 1 "$reps"); do ours "$f" "$n" "${f}_${n}_$k"; names+=("$out/${f}_${n}_$k.exr"); done
    echo "orvane-$f $n $($py "$here/edge_mse.py" "$mask" "$out/${f}_ref.exr" "${names[@]}")"
  done
done
