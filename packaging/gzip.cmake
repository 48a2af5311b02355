# cmake -DINPUT=file -DOUTPUT=file.gz -P gzip.cmake: gzip -9n, so that the same input always
# gives the same bytes (no name, no time stamp in the header).
execute_process(COMMAND gzip -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip of ${INPUT} failed: ${result}")
endif()
