# Regenerates the sample file and compares it byte for byte with the shipped
# one. The same command, run from the source folder, remakes the sample:
#
#   recgen --out data/Kardo-TestData.kdt --kind 1 --type mixed --base 1,5,10,60
#          --start 2024-03-04 --duration 3d --seed 2024
set(args --kind 1 --type mixed --base 1,5,10,60 --start 2024-03-04 --duration 3d --seed 2024)
execute_process(COMMAND ${RECGEN} --out ${OUT} ${args} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "recgen failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SAMPLE} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${SAMPLE} is not what recgen makes now; if the change is intended, "
                      "regenerate it with: recgen --out data/Kardo-TestData.kdt ${args}")
endif()
