# Runs the leak probe with a planted leak (LeakProbe.cpp) and passes only
# when the program failed because LeakSanitizer reported that leak, and
# that leak alone: it ran to its end, exited non-zero, and the report names
# one direct leak of the planted size, allocated in PlantLeak, as all that
# leaked. Usage: cmake -DPROBE=<program> -DMODULE=<probe module> -P ExpectLeak.cmake
set(planted_bytes 4099)
execute_process(COMMAND ${PROBE} ${MODULE} --plant
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
set(expected
  "leak probe: planted a leak of ${planted_bytes} bytes"
  "ERROR: LeakSanitizer: detected memory leaks"
  "Direct leak of ${planted_bytes} byte(s) in 1 object(s) allocated from:"
  "SUMMARY: AddressSanitizer: ${planted_bytes} byte(s) leaked in 1 allocation(s).")
if(result STREQUAL "0")
  message(FATAL_ERROR "the probe exited 0: its planted leak of ${planted_bytes} bytes went unreported")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}${errors}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the probe failed (${result}) without printing \"${line}\"")
  endif()
endforeach()
if(NOT "${output}${errors}" MATCHES "in [^\n]*PlantLeak\\(\\)")
  message(FATAL_ERROR "the leak report does not name PlantLeak as the allocation's caller")
endif()
