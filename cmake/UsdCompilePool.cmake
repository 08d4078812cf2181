# A source that includes USD's headers takes 1.5 to 3 GB to compile, five to
# ten times an ordinary one, and a parallel build that happens to run only
# those at once can exhaust a machine that has the processors for them but
# not the memory (eight of them on 8 processors and 24 GB did). Ninja runs
# the compiles of every target that links USD, the Hydra delegate or the USD
# client in a pool of its own, sized to the machine's memory at configure
# time (one per ORVANE_USD_COMPILE_MB, default 3,500 MB); the rest of the
# build fills the other processors. Other generators ignore the pool.
include(BuildTargets)

set(ORVANE_USD_COMPILE_MB 3500 CACHE STRING "Memory a USD-including compile is counted at, for its job pool")

function(orvane_usd_compile_pool)
  if(NOT ORVANE_WITH_USD)
    return()
  endif()
  cmake_host_system_information(RESULT memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
  math(EXPR jobs "${memory_mb} / ${ORVANE_USD_COMPILE_MB}")
  if(jobs LESS 1)
    set(jobs 1)
  endif()
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS orvane_usd_compile=${jobs})
  set(usd_links usd usdImaging hd HdOrvane HdOrvane_21 orvane_usd_client orvane_usd_host)
  orvane_build_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS usd_links)
      if(link IN_LIST links)
        set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE orvane_usd_compile)
        break()
      endif()
    endforeach()
  endforeach()
  message(STATUS "USD-including compiles: at most ${jobs} at a time (${memory_mb} MB of memory)")
endfunction()
