# How liborvane.so (both processor copies) is linked, and the optional
# link-time and profile-guided optimisation of the core. src/CMakeLists.txt
# calls orvane_core_optimization() on each copy: its layers' object libraries
# and the shared library. The figures are in docs/build.md ("Start-up,
# link-time and profile-guided optimisation").
#
# The core exports its symbols (the hosts and the core's own tests link it),
# so by default every reference between its own sources went through the
# dynamic symbol table: each call to one of its functions from another
# source through the procedure linkage table, each vtable entry and function
# pointer bound by a symbol look-up over every library of the process when
# it started. -Bsymbolic-functions binds the library's references to its own
# functions when it is linked (its own data, typeinfo and vtables stay
# exported and interposable: hosts may hold copies of them), and
# -fno-semantic-interposition tells the compiler the same, so that a call
# between two functions of one compile may be inlined. Lazy binding stays:
# -z now bound more at start-up than it saved.

# Link-time optimisation of the core (GCC's -flto=auto).
option(ORVANE_LTO "Link-time optimisation of the core library" OFF)

# Profile-guided optimisation of the core: "generate" builds it instrumented,
# so that renders write their profile into ORVANE_PGO_DIR; "use" builds it
# optimised by that profile (scripts/pgo.sh does both and trains in between).
set(ORVANE_PGO "" CACHE STRING "Profile-guided optimisation of the core: empty, generate or use")
set_property(CACHE ORVANE_PGO PROPERTY STRINGS "" generate use)
set(ORVANE_PGO_DIR "${CMAKE_BINARY_DIR}/pgo-profile" CACHE PATH "Where the instrumented core writes its profile")
if(NOT ORVANE_PGO MATCHES "^(|generate|use)$")
  message(FATAL_ERROR "ORVANE_PGO is '${ORVANE_PGO}': empty, generate or use")
endif()
if(ORVANE_PGO AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "ORVANE_PGO is written for GCC's profile files; the compiler is ${CMAKE_CXX_COMPILER_ID}")
endif()
if(ORVANE_LTO AND CMAKE_BUILD_TYPE MATCHES "Sanitize")
  message(FATAL_ERROR "ORVANE_LTO is for optimised builds, not ${CMAKE_BUILD_TYPE}")
endif()

# The profile's names are the objects' paths under the build folder, so that
# a profile trained in one build folder serves another of the same sources.
set(ORVANE_PGO_FLAGS "")
if(ORVANE_PGO STREQUAL "generate")
  # Renders run on many threads: counters are updated atomically.
  set(ORVANE_PGO_FLAGS -fprofile-generate=${ORVANE_PGO_DIR} -fprofile-update=prefer-atomic
    -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  message(STATUS "orvane: core instrumented for its profile (${ORVANE_PGO_DIR})")
elseif(ORVANE_PGO STREQUAL "use")
  file(GLOB_RECURSE orvane_profiles ${ORVANE_PGO_DIR}/*.gcda)
  if(NOT orvane_profiles)
    message(FATAL_ERROR "ORVANE_PGO is 'use' but ${ORVANE_PGO_DIR} holds no profile: build with "
      "ORVANE_PGO=generate and render first (scripts/pgo.sh does both)")
  endif()
  # The compiler cache does not read the profile: its digest joins the
  # command line, so that a new profile compiles again.
  set(orvane_digests "")
  foreach(profile IN LISTS orvane_profiles)
    file(MD5 ${profile} digest)
    string(APPEND orvane_digests ${digest})
  endforeach()
  string(MD5 ORVANE_PGO_DIGEST "${orvane_digests}")
  # Code the training did not run is optimised as without a profile, not
  # for size: the training renders one scene, hosts render any.
  set(ORVANE_PGO_FLAGS -fprofile-use=${ORVANE_PGO_DIR} -fprofile-partial-training -Wno-missing-profile
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -DORVANE_PGO_DIGEST=${ORVANE_PGO_DIGEST})
  list(LENGTH orvane_profiles count)
  message(STATUS "orvane: core optimised by its profile (${count} files in ${ORVANE_PGO_DIR})")
endif()

# orvane_core_optimization(<shared library> <layer object libraries>...)
function(orvane_core_optimization library)
  foreach(target IN ITEMS ${library} ${ARGN})
    target_compile_options(${target} PRIVATE -fno-semantic-interposition ${ORVANE_PGO_FLAGS})
    if(ORVANE_LTO)
      set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    endif()
  endforeach()
  target_link_options(${library} PRIVATE -Wl,-Bsymbolic-functions
    $<$<STREQUAL:${ORVANE_PGO},generate>:-fprofile-generate=${ORVANE_PGO_DIR}>)
endfunction()
