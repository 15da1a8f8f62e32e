# The product's version, read from the one source of the version resource
# (resources/version.inc): TOV_VERSION is its ProductVersion text, the version
# that package names, the version resource and `tovdump --version` all show.
# Configuring stops when the texts and the binary versions there disagree.
set(_version_source ${PROJECT_SOURCE_DIR}/resources/version.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_version_source})
file(READ ${_version_source} _version_inc)

function(_tov_version_value out pattern)
  if(NOT _version_inc MATCHES "${pattern}")
    message(FATAL_ERROR "${_version_source}: no line matches ${pattern}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

_tov_version_value(TOV_VERSION "TOV_VERSION_STRING\\(\"ProductVersion\", \"([^\"]*)\"\\)")
_tov_version_value(_file_text "TOV_VERSION_STRING\\(\"FileVersion\", \"([^\"]*)\"\\)")
_tov_version_value(_file_binary "#define TOV_FILE_VERSION ([0-9, ]+)")
_tov_version_value(_product_binary "#define TOV_PRODUCT_VERSION ([0-9, ]+)")

# The texts write a part with a leading zero ("1.1.01.0" for 1.1.1.0); the
# numbers they stand for must be the binary versions.
string(REGEX REPLACE "[ ]" "" _file_binary "${_file_binary}")
string(REGEX REPLACE "[ ]" "" _product_binary "${_product_binary}")
string(REGEX REPLACE "(^|\\.)0+([0-9])" "\\1\\2" _text_numbers "${TOV_VERSION}")
string(REPLACE "." "," _text_numbers "${_text_numbers}")
if(NOT TOV_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$" OR NOT _file_text STREQUAL TOV_VERSION
   OR NOT _file_binary STREQUAL _text_numbers OR NOT _product_binary STREQUAL _text_numbers)
  message(FATAL_ERROR "${_version_source}: the versions disagree: ProductVersion \"${TOV_VERSION}\", "
                      "FileVersion \"${_file_text}\", TOV_FILE_VERSION ${_file_binary}, "
                      "TOV_PRODUCT_VERSION ${_product_binary}")
endif()
unset(_version_inc)
