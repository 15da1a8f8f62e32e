# The version read from resources/version.inc (cmake/TovVersion.cmake): the
# ProductVersion text when the texts and the binary versions agree, and a
# stop at configure time when any of them disagrees or is missing.
#
#   cmake -DTOV_SOURCE_DIR=<source> -DWORK_DIR=<scratch folder> -P version_source_test.cmake
if(DEFINED CASE_DIR)  # one case, in a process of its own, as a configure would read it
  set(PROJECT_SOURCE_DIR ${CASE_DIR})
  include(${TOV_SOURCE_DIR}/cmake/TovVersion.cmake)
  message("version ${TOV_VERSION}")
  return()
endif()

file(READ ${TOV_SOURCE_DIR}/resources/version.inc shipped)
set(failures 0)

# check(NAME EXPECTED [REGEX REPLACEMENT]...): the shipped file with each
# replacement made in turn must give version EXPECTED ("any" for whatever it
# states, "stop" for a configure that stops).
function(check name expected)
  set(text "${shipped}")
  set(edits ${ARGN})
  while(edits)
    list(POP_FRONT edits from to)
    string(REGEX REPLACE "${from}" "${to}" text "${text}")
  endwhile()
  file(WRITE ${WORK_DIR}/${name}/resources/version.inc "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTOV_SOURCE_DIR=${TOV_SOURCE_DIR} -DCASE_DIR=${WORK_DIR}/${name}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(got "stop")
  if(status EQUAL 0 AND err MATCHES "^version ([0-9.]+)\n$")
    set(got "${CMAKE_MATCH_1}")
  endif()
  if(NOT got STREQUAL expected AND NOT (expected STREQUAL "any" AND NOT got STREQUAL "stop"))
    message("FAIL ${name}: expected ${expected}, got ${got} (status ${status}): ${err}")
    math(EXPR failures "${failures} + 1")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(texts "\"(File|Product)Version\", \"[^\"]*\"")
set(binary "(#define TOV_(FILE|PRODUCT)_VERSION) [0-9, ]+")
set(coherent ${texts} "\"\\1Version\", \"2.0.007.3\"" ${binary} "\\1 2, 0, 7, 3")

check(shipped any)
check(leading_zeros_stand_for_the_numbers 2.0.007.3 ${coherent})
check(product_text_differs stop ${coherent} "\"ProductVersion\", \"2.0.007.3\"" "\"ProductVersion\", \"2.0.8.3\"")
check(file_text_differs stop ${coherent} "\"FileVersion\", \"2.0.007.3\"" "\"FileVersion\", \"2.0.007.4\"")
check(binary_file_version_differs stop ${coherent} "FILE_VERSION 2, 0, 7, 3" "FILE_VERSION 2, 0, 7, 4")
check(binary_product_version_differs stop ${coherent} "PRODUCT_VERSION 2, 0, 7, 3" "PRODUCT_VERSION 3, 0, 7, 3")
check(text_is_not_numbers stop ${coherent} "2\\.0\\.007\\.3" "2.0.7.3 beta")
check(product_text_missing stop ${coherent} "TOV_VERSION_STRING\\(\"ProductVersion\"[^\n]*\n" "")

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "${failures} cases of the version source failed")
endif()
message("version source: every case passes")
