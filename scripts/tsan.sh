#!/usr/bin/env bash
# ThreadSanitizer over the tests that run threads: block kernels, loops and
# host tasks of the kernel layer, texture loading, the render core's
# preparation thread and frame loop (preparation and sampling), the
# settings a host changes while a preparation runs, the shader
# cache's locks, the remote client's connection and heartbeat, and every
# integrator's seeded render at several threads (the light sampler's
# learned visibility, the photon passes). Built in
# build-tsan (ThreadSanitize, clang), where the kernel layer dispatches on
# plain threads of its own instead of oneTBB, so that every hand-over of
# work is visible to the sanitizer and what it reports is ours. Any report
# fails its run. The last part of .ci/run (tests/fuzz/NOTES.md gives its
# cost). Usage: scripts/tsan.sh [program[:gtest filter]...], for
# instance scripts/tsan.sh tests_Scene:SceneEditing.*
# Suppressions, only for libraries outside the project and each with its
# reason: tests/sanitizers/tsan.supp.
# Render-heavy tests trace a fraction of their paths here, as in the
# address-sanitizer build (ORVANE_TEST_PATH_DIVISOR, default 8;
# tests/Support/PathBudget.h). With ORVANE_WARNINGS_AS_ERRORS=1 in the
# environment (as .ci/run sets it) a compiler warning in the project's
# sources fails the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/switch.sh"
build=$root/build-tsan
jobs=${ORVANE_JOBS:-$(nproc)}
# Each run: its name (of its log and folder), its program and its tests. The
# tests of one file run in one process, as they did in a program of their own.
runs=()
for arg in "$@"; do
  filter='*'
  [[ $arg == *:* ]] && filter=${arg#*:}
  runs+=("${arg//[^A-Za-z0-9_.-]/_} ${arg%%:*} $filter")
done
if [ ${#runs[@]} -eq 0 ]; then
  runs=(
    "compute_KernelTest tests_compute Device.*:Kernel.*:KernelDeathTest.*"
    "compute_TasksTest tests_compute Tasks.*"
    "compute_TexCompressTest tests_compute BlockCodec.*:TexCompress.*"
    "compute_AccelTest tests_compute Accel.*:Ray.*"
    "compute_RayStatisticsTest tests_compute RayStatistics.*"
    "Scene_Textures_TextureTest tests_Scene TextureData.*:TextureFiles.*:TextureNames.*"
    "Scene_Textures_SceneTexturesTest tests_Scene SceneTextures.*"
    "Scene_SceneEditingTest tests_Scene SceneEditing.*"
    "Scene_AssetPathsTest tests_Scene AssetPaths.*"
    "Internal_ProcessHoldersTest tests_Internal ProcessHolders.*"
    "Integrator_DataHubTest tests_Integrator DataHubTest.*"
    "RenderCore_Internal_FrameLoopTest tests_RenderCore RenderCoreTest.*-RenderCoreTest.ExportWritesEveryAOVAsAPart"
    "RenderCore_Internal_SettingsReadinessTest tests_RenderCore SettingsReadiness.*"
    "Internal_ConfigurationTest tests_Internal Configuration.*"
    "RenderCore_Internal_DeviceStartupTest tests_RenderCore DeviceStartupTest.*"
    "RenderCore_Internal_SharedResourceTest tests_RenderCore SharedResource.*"
    "RenderCore_Internal_DeviceBuild_FullyRebuildTest tests_RenderCore BuildBudget.*:FullyRebuildTest.*"
    "RenderCore_Internal_ShaderCache_OrvaneLCIOTest tests_RenderCore ShaderCacheTest.*"
    "RenderCore_PublicEntryPointsTest tests_RenderCore PublicEntryPoints.*:PublicEntryPointsScene.*:PublicEntryPointsSettings.*"
    "RenderCore_Support_ReferenceRenderTest tests_RenderCore ReferenceRender.*"
    "RenderCore_Internal_ProgressiveGraphTest tests_RenderCore ProgressiveGraphTest.*"
    "examples_cornell_box_CornellBoxRenderTest tests_examples CornellBoxRender.*"
    "examples_orvane-render_RenderHostTest tests_examples ImageOutput.*:Progress.*:RenderOptions.*:RenderRun.*"
    "Integrator_Internal_LightSampler_LightBVHRISSamplerTest tests_Integrator_rendercore LightBVHRISSampler.*:LightVisibilityCache.*"
    "Integrator_Internal_LightSampler_LightAdaptiveSamplerTest tests_Integrator_rendercore LightAdaptiveSampler.*:LightDistributionGrid.*"
    "Integrator_Internal_RenderSeedTest tests_Integrator_rendercore Integrators/RenderSeed.SeveralThreadsRepeatBitForBit/*"
    "Integrator_Internal_Kernels_Film_AdaptiveSamplingTest tests_Integrator AdaptiveSamplingEdgeTest.*:AdaptiveSamplingTest.*"
    "Integrator_Internal_IntegratorImplTest tests_Integrator IntegratorCompileTest.*:IntegratorComponentChoice.*:IntegratorFactoryTest.*:IntegratorImplTest.*"
    "Integrator_Internal_SurfaceEvaluator_GuidingRenderTest tests_Integrator_rendercore GuidingRender.*"
    "RenderCore_Internal_Remote_RemoteConnectionTest tests_RenderCore RemoteConnection.*"
    "RenderCore_RenderCoreRemoteTest tests_RenderCore RenderCoreRemoteTest.*"
  )
fi
programs=()
for r in "${runs[@]}"; do
  read -r _ program _ <<<"$r"
  programs+=("$program")
done
mapfile -t programs < <(printf '%s\n' "${programs[@]}" | sort -u)
"$root/scripts/setup.sh" "$build" ThreadSanitize -DORVANE_WARNINGS_AS_ERRORS="$(switch "${ORVANE_WARNINGS_AS_ERRORS:-}")"
cmake --build "$build" -j "$jobs" --target "${programs[@]}"
export ORVANE_TEST_PATH_DIVISOR=${ORVANE_TEST_PATH_DIVISOR:-8}
# ThreadSanitizer's options, its suppressions among them, are compiled into
# every program of this build (tests/sanitizers/RuntimeOptions.cpp).
export ORVANE_TEST_DATA=$root/tests/data
# Each run in a folder of its own: tests that write next to themselves
# must not meet another run's files.
run() {
  local name=$1 program=$2 filter=$3 log=$build/tsan-$1.log dir=$build/tsan-run/$1
  rm -rf "$dir" && mkdir -p "$dir"
  if (cd "$dir" && "$build/tests/$program" --gtest_filter="$filter") >"$log" 2>&1; then
    echo "tsan: $name clean"
  else
    echo "tsan: $name FAILED (log $log)"
    grep -m5 -E "WARNING: ThreadSanitizer|SUMMARY|FAILED|ERROR" "$log" || true
    return 1
  fi
}
status=$build/tsan-failed
rm -f "$status"
for r in "${runs[@]}"; do
  read -r name program filter <<<"$r"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  { run "$name" "$program" "$filter" || echo "$name" >>"$status"; } &
done
wait
if [ -s "$status" ]; then
  echo "tsan: failures in $(tr '\n' ' ' <"$status")"
  exit 1
fi
echo "tsan: all ${#runs[@]} runs clean"
