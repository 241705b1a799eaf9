# Replays the fuzzer's seed scenes (each must convert, exit 0, but for a
# seed whose name ends in "_cut.3ds": cut short inside its data, it must
# stop with exit 1) and every input that ever crashed the fuzz target
# (fuzz/regressions: exit 0 or 1) through the built brennik: no crash, no
# hang, no sanitizer report. Under the asan preset the binary carries the
# sanitizers.
file(GLOB fuzz_seed_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/corpus/*)
file(GLOB fuzz_regression_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/regressions/*)

# A cross-built brennik runs through the emulator (wine), given to the
# script with its list separators as "|".
string(REPLACE ";" "|" fuzz_replay_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")

function(add_fuzz_replay kind file codes)
  get_filename_component(name ${file} NAME)
  add_test(NAME fuzz_replay.${kind}.${name}
           COMMAND ${CMAKE_COMMAND} -DBRENNIK=$<TARGET_FILE:brennik> -DINPUT=${file}
                   "-DEMULATOR=${fuzz_replay_emulator}"
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay/${kind}.${name}
                   "-DCODES=${codes}" -P ${PROJECT_SOURCE_DIR}/fuzz/replay.cmake)
  set_tests_properties(fuzz_replay.${kind}.${name} PROPERTIES TIMEOUT 30)
endfunction()

foreach(file IN LISTS fuzz_seed_files)
  if(file MATCHES "_cut\\.3ds$")
    add_fuzz_replay(seed ${file} "1")
  else()
    add_fuzz_replay(seed ${file} "0")
  endif()
endforeach()
foreach(file IN LISTS fuzz_regression_files)
  add_fuzz_replay(regression ${file} "0;1")
endforeach()
