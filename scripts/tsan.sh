#!/usr/bin/env bash
# ThreadSanitizer over the tests that run threads: block kernels, loops and
# host tasks of the kernel layer, texture loading, the render core's
# preparation thread and frame loop (preparation and sampling), the shader
# cache's locks, the remote client's connection and heartbeat. Built in
# build-tsan (ThreadSanitize, clang), where the kernel layer dispatches on
# plain threads of its own instead of oneTBB, so that every hand-over of
# work is visible to the sanitizer and what it reports is ours. Any report
# fails its program. Not part of CI (tests/fuzz/NOTES.md gives the last clean
# run and its cost). Usage: scripts/tsan.sh [test program names...].
# Suppressions, only for libraries outside the project and each with its
# reason: tests/sanitizers/tsan.supp.
# Render-heavy tests trace a fraction of their paths here, as in the
# address-sanitizer build (ORVANE_TEST_PATH_DIVISOR, default 8;
# tests/Support/PathBudget.h).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-tsan
jobs=${ORVANE_JOBS:-$(nproc)}
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(
    compute_KernelTest compute_TasksTest compute_TexCompressTest compute_AccelTest compute_RayStatisticsTest
    Scene_Textures_TextureTest Scene_Textures_SceneTexturesTest Scene_SceneEditingTest Scene_AssetPathsTest
    Internal_ProcessHoldersTest Integrator_DataHubTest
    RenderCore_Internal_FrameLoopTest RenderCore_Internal_DeviceStartupTest
    RenderCore_Internal_SharedResourceTest RenderCore_Internal_DeviceBuild_FullyRebuildTest
    RenderCore_Internal_ShaderCache_OrvaneLCIOTest RenderCore_PublicEntryPointsTest
    RenderCore_Support_ReferenceRenderTest RenderCore_Internal_ProgressiveGraphTest
    examples_cornell_box_CornellBoxRenderTest examples_orvane-render_RenderHostTest
    Integrator_Internal_LightSampler_LightBVHRISSamplerTest Integrator_Internal_LightSampler_LightAdaptiveSamplerTest
    Integrator_Internal_Kernels_Film_AdaptiveSamplingTest Integrator_Internal_IntegratorImplTest
    Integrator_Internal_SurfaceEvaluator_GuidingRenderTest
    RenderCore_Internal_Remote_RemoteConnectionTest RenderCore_RenderCoreRemoteTest
  )
fi
"$root/scripts/setup.sh" "$build" ThreadSanitize
cmake --build "$build" -j "$jobs" --target "${programs[@]}"
export ORVANE_TEST_PATH_DIVISOR=${ORVANE_TEST_PATH_DIVISOR:-8}
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$root/tests/sanitizers/tsan.supp"
export ORVANE_TEST_DATA=$root/tests/data
# Each program in a folder of its own: tests that write next to themselves
# must not meet another program's files.
run() {
  local program=$1 log=$build/tsan-$1.log dir=$build/tsan-run/$1
  rm -rf "$dir" && mkdir -p "$dir"
  if (cd "$dir" && "$build/tests/$program") >"$log" 2>&1; then
    echo "tsan: $program clean"
  else
    echo "tsan: $program FAILED (log $log)"
    grep -m5 -E "WARNING: ThreadSanitizer|SUMMARY|FAILED|ERROR" "$log" || true
    return 1
  fi
}
status=$build/tsan-failed
rm -f "$status"
for program in "${programs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  { run "$program" || echo "$program" >>"$status"; } &
done
wait
if [ -s "$status" ]; then
  echo "tsan: failures in $(tr '\n' ' ' <"$status")"
  exit 1
fi
echo "tsan: all ${#programs[@]} programs clean"
