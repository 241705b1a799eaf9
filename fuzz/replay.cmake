# Runs brennik once on one scene file, as ctest's fuzz_replay tests do:
#   cmake -DBRENNIK=exe -DINPUT=file -DWORK=dir -DCODES="0;1" [-DEMULATOR=a|b] -P replay.cmake
# EMULATOR, a command whose words are separated by "|", runs the exe (wine
# for a Windows build).
# Passes when the run ends within the time limit with one of CODES and
# prints nothing on standard error (where the sanitizers report).
cmake_minimum_required(VERSION 3.25)

foreach(var BRENNIK INPUT WORK CODES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "replay.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${INPUT}" "${WORK}/in.3ds")

unset(ENV{KALDOR})
# A sanitizer report must not pass for the ordinary exit code 1.
set(ENV{ASAN_OPTIONS} "exitcode=86:detect_leaks=1")
set(ENV{UBSAN_OPTIONS} "exitcode=87:halt_on_error=1:print_stacktrace=1")

string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(
  COMMAND ${emulator} "${BRENNIK}" in.3ds
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 10)

set(ok TRUE)
if(NOT rc IN_LIST CODES)
  set(ok FALSE)
  message(SEND_ERROR "${INPUT}: ended with '${rc}', expected one of ${CODES}")
endif()
if(NOT err STREQUAL "")
  set(ok FALSE)
  message(SEND_ERROR "${INPUT}: printed on standard error:\n${err}")
endif()
file(READ "${INPUT}" want HEX)
file(READ "${WORK}/in.3ds" got HEX)
if(NOT want STREQUAL got)
  set(ok FALSE)
  message(SEND_ERROR "${INPUT}: the scene file was changed")
endif()
if(ok)
  file(REMOVE_RECURSE "${WORK}")
else()
  message("standard output:\n${out}")
endif()
