# Runs the C example on the demo archive: it lists it, reads and seeks,
# converts every sound and puts one back; its last line names the new
# archive, which must be the demo archive byte for byte.
#   cmake -DEXAMPLE=... -DMAKE_DEMO=... -DWORK=folder [-DEMULATOR=wine] -P RunExample.cmake
# Under Wine the programs are given the folder through its Z: drive.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(where ${WORK})
if(EMULATOR)
  string(REPLACE "/" "\\" where "Z:${WORK}")
endif()
execute_process(COMMAND ${EMULATOR} ${MAKE_DEMO} ${where}/VOICE.PCS RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make_demo_archive failed: ${made}")
endif()
execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${where}/VOICE.PCS ${where}/out
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example failed: ${status}")
endif()
foreach(line "3 files written" "entry 0: 22050 frames read" "1 entry replaced")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the example did not say '${line}'")
  endif()
endforeach()
file(SHA256 ${WORK}/VOICE.PCS before)
file(SHA256 ${WORK}/out/new.PCS after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the voice put back did not give the same archive")
endif()
