#!/usr/bin/env bash
# ThreadSanitizer over the tests that run threads: block kernels and host
# tasks of the kernel layer, texture loading, the render core's preparation
# thread and frame loop, the shader cache's locks, the remote client's
# connection and heartbeat. Built in build-tsan (ThreadSanitize, clang); too
# slow for every CI run, so run by hand (the note in README.md gives the
# last clean run). Usage: scripts/tsan.sh [test program names...].
# Suppressions, only for libraries outside the project and each with its
# reason: tests/sanitizers/tsan.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-tsan
jobs=${ORVANE_JOBS:-$(nproc)}
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(
    compute_KernelTest compute_TasksTest compute_TexCompressTest compute_AccelTest
    Scene_Textures_TextureTest Scene_Textures_SceneTexturesTest Scene_SceneEditingTest
    Internal_ProcessHoldersTest Integrator_DataHubTest
    RenderCore_Internal_FrameLoopTest RenderCore_Internal_DeviceStartupTest
    RenderCore_Internal_SharedResourceTest RenderCore_Internal_DeviceBuild_FullyRebuildTest
    RenderCore_Internal_ShaderCache_OrvaneLCIOTest
    RenderCore_Internal_Remote_RemoteConnectionTest RenderCore_RenderCoreRemoteTest
  )
fi
"$root/scripts/setup.sh" "$build" ThreadSanitize
cmake --build "$build" -j "$jobs" --target "${programs[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
export ORVANE_TEST_DATA=$root/tests/data
failed=()
for program in "${programs[@]}"; do
  log=$build/tsan-$program.log
  if "$build/tests/$program" >"$log" 2>&1; then
    echo "tsan: $program clean"
  else
    failed+=("$program")
    echo "tsan: $program FAILED (log $log)"
    grep -m5 -E "WARNING: ThreadSanitizer|SUMMARY|FAILED" "$log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "tsan: failures in ${failed[*]}"
  exit 1
fi
