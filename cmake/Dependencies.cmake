# Every dependency comes from a Debian 12 package (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(TBB REQUIRED)
find_package(embree 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(zstd REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(OpenEXR REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's OpenImageIO CMake config is broken; pkg-config works.
pkg_check_modules(OIIO REQUIRED IMPORTED_TARGET OpenImageIO)

find_library(LMDB_LIB lmdb REQUIRED)
find_path(LMDB_INCLUDE_DIR lmdb.h REQUIRED)
if(NOT TARGET lmdb::lmdb)
  add_library(lmdb::lmdb UNKNOWN IMPORTED)
  set_target_properties(lmdb::lmdb PROPERTIES IMPORTED_LOCATION ${LMDB_LIB}
    INTERFACE_INCLUDE_DIRECTORIES ${LMDB_INCLUDE_DIR})
endif()

# Debian's OpenSubdiv config names a static library that is not shipped.
find_library(OSD_CPU osdCPU REQUIRED)
find_path(OSD_INCLUDE_DIR opensubdiv/version.h REQUIRED)
if(NOT TARGET osd::cpu)
  add_library(osd::cpu UNKNOWN IMPORTED)
  set_target_properties(osd::cpu PROPERTIES IMPORTED_LOCATION ${OSD_CPU}
    INTERFACE_INCLUDE_DIRECTORIES ${OSD_INCLUDE_DIR})
endif()

# OpenVDB grids (the Hydra volume prim and the Houdini layer); NanoVDB is
# header-only beside it. OpenVDB's folder of find modules also holds its own
# FindOpenEXR and FindTBB, so it is on the module path for this one search.
set(ORVANE_MODULE_PATH ${CMAKE_MODULE_PATH})
list(APPEND CMAKE_MODULE_PATH /usr/lib/x86_64-linux-gnu/cmake/OpenVDB)
find_package(OpenVDB REQUIRED)
set(CMAKE_MODULE_PATH ${ORVANE_MODULE_PATH})

find_path(STB_INCLUDE_DIR stb/stb_dxt.h REQUIRED)

if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# OpenUSD (with Hydra and UsdImaging) for the Hydra render delegate, its
# tests and the USD command-line client. pxr_DIR names the install (the
# folder of pxrConfig.cmake); scripts/setup.sh passes the prebuilt archive it
# unpacks into the build folder. Without one those parts are left out and
# everything else builds, unless ORVANE_REQUIRE_USD is on (CI's checked
# build, through scripts/test.sh): then their absence fails the configure
# step, so that a run cannot pass without them.
option(ORVANE_REQUIRE_USD "Fail the configure step when the Hydra parts cannot be built" OFF)
find_package(pxr CONFIG QUIET)
if(pxr_FOUND)
  set(ORVANE_WITH_USD ON)
  # USD's tf/hashset.h includes libstdc++'s <ext/hash_set>, whose notice
  # that the header is antiquated is a #warning that even a system header
  # prints, once for every source that includes USD. The library's own
  # switch for including it on purpose keeps that notice to USD's users.
  set_property(TARGET tf APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS _GLIBCXX_PERMIT_BACKWARD_HASH)
  message(STATUS "OpenUSD ${PXR_MAJOR_VERSION}.${PXR_MINOR_VERSION}.${PXR_PATCH_VERSION} (${pxr_DIR}): "
    "building the Hydra delegate")
elseif(ORVANE_REQUIRE_USD)
  if(CMAKE_DISABLE_FIND_PACKAGE_pxr)
    set(orvane_usd_why "the search for it is switched off (CMAKE_DISABLE_FIND_PACKAGE_pxr)")
  else()
    set(orvane_usd_why "pxr_DIR names no folder holding pxrConfig.cmake (scripts/setup.sh sets it to the archive it unpacks from ../shared/thirdparty/openusd, where that exists)")
  endif()
  message(FATAL_ERROR "OpenUSD not found: ${orvane_usd_why}. ORVANE_REQUIRE_USD is on, so the build must "
    "include the Hydra delegate (HdOrvane), its tests and orvane-usd; set pxr_DIR to an OpenUSD install (the "
    "folder of pxrConfig.cmake), or configure without ORVANE_REQUIRE_USD to leave them out")
else()
  set(ORVANE_WITH_USD OFF)
  message(NOTICE "OpenUSD not found: the Hydra delegate (HdOrvane), its tests and orvane-usd are left out; "
    "set pxr_DIR to an OpenUSD install (the folder of pxrConfig.cmake) to build them")
endif()
