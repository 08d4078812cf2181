# The sanitizer build types (scripts/setup.sh configures them with clang):
#
#   Sanitize        AddressSanitizer and UndefinedBehaviorSanitizer over the
#                   library, the tests and the tools; any finding aborts the
#                   program, so a test that meets one fails. With clang the
#                   code also carries libFuzzer's coverage counters, so that the
#                   fuzz targets (tests/fuzz/) link against this same library
#                   instead of a build of their own.
#   ThreadSanitize  ThreadSanitizer over the library and the tests that run
#                   threads (scripts/tsan.sh). The kernel layer dispatches
#                   its loops, kernel blocks and tasks on plain threads of its
#                   own there instead of oneTBB, whose hand-over of work the
#                   sanitizer cannot see (compute/CMakeLists.txt).
#
# Both keep the checked build's assertions and the kernel layer's bounds
# checks (compute/CMakeLists.txt). Suppressions for libraries outside the
# project, each with its reason, are in tests/sanitizers/.

set(ORVANE_SANITIZE_FLAGS "-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The render kernels are left out of the coverage counters, which threads
  # share: see the list's own comment. The compiler cache does not read the
  # list, so its digest joins the command line: an edited list compiles
  # again. Only targets that keep the sanitizers get these options (a
  # target built unsanitized, below, has no coverage for the list to trim).
  set(ORVANE_COVERAGE_IGNORE "${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/coverage-ignore.txt")
  file(MD5 "${ORVANE_COVERAGE_IGNORE}" ORVANE_COVERAGE_IGNORE_DIGEST)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANE_COVERAGE_IGNORE}")
  set(ORVANE_COVERAGE_FLAGS -fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=${ORVANE_COVERAGE_IGNORE}
      -DORVANE_COVERAGE_IGNORE_DIGEST=${ORVANE_COVERAGE_IGNORE_DIGEST})
  add_compile_options(
    "$<$<AND:$<CONFIG:Sanitize>,$<NOT:$<BOOL:$<TARGET_PROPERTY:ORVANE_UNSANITIZED>>>>:${ORVANE_COVERAGE_FLAGS}>")
endif()
set(CMAKE_CXX_FLAGS_SANITIZE "${ORVANE_SANITIZE_FLAGS}" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_SANITIZE "${ORVANE_SANITIZE_FLAGS}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined" CACHE STRING "" FORCE)
set(CMAKE_MODULE_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined" CACHE STRING "" FORCE)

set(ORVANE_TSAN_FLAGS "-O1 -g -fno-omit-frame-pointer -fsanitize=thread")
set(CMAKE_CXX_FLAGS_THREADSANITIZE "${ORVANE_TSAN_FLAGS}" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_THREADSANITIZE "${ORVANE_TSAN_FLAGS}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_THREADSANITIZE "-fsanitize=thread" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_THREADSANITIZE "-fsanitize=thread" CACHE STRING "" FORCE)
set(CMAKE_MODULE_LINKER_FLAGS_THREADSANITIZE "-fsanitize=thread" CACHE STRING "" FORCE)

# orvane_unsanitized(<target>): in the sanitizer builds, <target> is compiled
# and linked without any sanitizer or coverage counters (the generators of
# tools/, which check their own output).
function(orvane_unsanitized target)
  if(CMAKE_BUILD_TYPE MATCHES "^(Sanitize|ThreadSanitize)$")
    set_property(TARGET ${target} PROPERTY ORVANE_UNSANITIZED ON)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# orvane_sanitizer_options(<target>): the program <target>, built with a
# sanitizer, takes the sanitizer runtimes' options of
# tests/sanitizers/RuntimeOptions.cpp, the same however it is started
# (CTest, the scripts, by hand). The source is compiled with the target's
# own options, so that it sees which sanitizer the target has.
set(ORVANE_SANITIZER_OPTIONS_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/RuntimeOptions.cpp")
get_filename_component(ORVANE_SANITIZER_FILES "${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers" ABSOLUTE)
function(orvane_sanitizer_options target)
  target_sources(${target} PRIVATE ${ORVANE_SANITIZER_OPTIONS_SOURCE})
  set_source_files_properties(${ORVANE_SANITIZER_OPTIONS_SOURCE} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_DEFINITIONS "ORVANE_SANITIZER_FILES=\"${ORVANE_SANITIZER_FILES}\"")
endfunction()

# orvane_sanitized_programs(): in the sanitizer builds, every program that
# keeps the sanitizers takes their options (above). Called last in the
# top-level CMakeLists.txt, once every target exists.
include(BuildTargets)
function(orvane_sanitized_programs)
  if(NOT CMAKE_BUILD_TYPE MATCHES "^(Sanitize|ThreadSanitize)$")
    return()
  endif()
  orvane_build_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unsanitized ${target} ORVANE_UNSANITIZED)
    if(type STREQUAL "EXECUTABLE" AND NOT unsanitized)
      orvane_sanitizer_options(${target})
    endif()
  endforeach()
endfunction()
