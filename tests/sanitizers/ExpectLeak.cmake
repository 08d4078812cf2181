# Runs the leak probe with a planted leak (LeakProbe.cpp) and passes only
# when the program failed because LeakSanitizer reported that leak, and
# that leak alone: it ran to its end (where it says how many bytes it lost),
# exited non-zero, and the report names one direct leak of that size,
# allocated in PlantLeak, as all that leaked.
# Usage: cmake -DPROBE=<program> -DMODULE=<probe module> -P ExpectLeak.cmake
execute_process(COMMAND ${PROBE} ${MODULE} --plant
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(printed "${output}${errors}")
message("${printed}")
if(NOT printed MATCHES "leak probe: planted a leak of ([0-9]+) bytes")
  message(FATAL_ERROR "the probe failed (${result}) before it planted its leak")
endif()
set(planted_bytes ${CMAKE_MATCH_1})
if(result STREQUAL "0")
  message(FATAL_ERROR "the probe exited 0: its planted leak of ${planted_bytes} bytes went unreported")
endif()
foreach(line IN ITEMS
    "ERROR: LeakSanitizer: detected memory leaks"
    "Direct leak of ${planted_bytes} byte(s) in 1 object(s) allocated from:"
    "SUMMARY: AddressSanitizer: ${planted_bytes} byte(s) leaked in 1 allocation(s).")
  string(FIND "${printed}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the probe failed (${result}) without printing \"${line}\"")
  endif()
endforeach()
if(NOT printed MATCHES "in [^\n]*PlantLeak\\(\\)")
  message(FATAL_ERROR "the leak report does not name PlantLeak as the allocation's caller")
endif()
