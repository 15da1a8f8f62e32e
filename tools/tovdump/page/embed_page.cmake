# Makes the C++ source of the report page's template (cmake -P):
#   -DPAGE_DIR=<this folder> -DSCRIPTS=<a.js,b.js,...> -DOUTPUT=<file.cpp>
# page.html gets page.css and the scripts (in the order given, in one
# strict-mode function) inline, and its Content-Security-Policy the SHA-256
# of each, so that the browser runs that script and applies that style and
# nothing else. The result is split where the data goes (@DATA@) and written
# as two byte arrays.

# The base64 form of a hex string, as a policy's hash source takes it.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" digits)
    # The last group may hold one or two bytes; it is padded with "=".
    math(EXPR missing "(6 - ${digits}) / 2")
    while(digits LESS 6)
      string(APPEND group "0")
      math(EXPR digits "${digits} + 1")
    endwhile()
    math(EXPR value "0x${group}")
    set(chars "")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 char)
      string(APPEND chars "${char}")
    endforeach()
    if(missing GREATER 0)
      math(EXPR keep "4 - ${missing}")
      string(SUBSTRING "${chars}" 0 ${keep} chars)
      foreach(i RANGE 1 ${missing})
        string(APPEND chars "=")
      endforeach()
    endif()
    string(APPEND result "${chars}")
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(hash_source text out)
  string(SHA256 digest "${text}")
  hex_to_base64("${digest}" base64)
  set(${out} "'sha256-${base64}'" PARENT_SCOPE)
endfunction()

# A C array initializer of the bytes of text, sixteen to a line.
function(byte_array text out)
  file(WRITE "${OUTPUT}.part" "${text}")
  file(READ "${OUTPUT}.part" hex HEX)
  file(REMOVE "${OUTPUT}.part")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE_DIR}/page.html" page)
file(READ "${PAGE_DIR}/page.css" style)
string(REPLACE "," ";" script_files "${SCRIPTS}")
set(script "\n(() => {\n\"use strict\";\n")
foreach(name IN LISTS script_files)
  file(READ "${PAGE_DIR}/${name}" text)
  string(APPEND script "${text}")
endforeach()
string(APPEND script "})();\n")

hash_source("${script}" script_hash)
hash_source("${style}" style_hash)
string(REPLACE "@SCRIPT_HASH@" "${script_hash}" page "${page}")
string(REPLACE "@STYLE_HASH@" "${style_hash}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")

string(FIND "${page}" "@DATA@" at)
if(at LESS 0)
  message(FATAL_ERROR "page.html has no @DATA@")
endif()
string(SUBSTRING "${page}" 0 ${at} before)
math(EXPR after_at "${at} + 6")
string(SUBSTRING "${page}" ${after_at} -1 after)
byte_array("${before}" before_bytes)
byte_array("${after}" after_bytes)

file(WRITE "${OUTPUT}.new" "// Made by tools/tovdump/page/embed_page.cmake from the files beside it.
#include \"tools/tovdump/page_template.h\"

namespace tovdump {

namespace {

const char kBefore[] = {
    ${before_bytes}};
const char kAfter[] = {
    ${after_bytes}};

}  // namespace

std::string_view PageBeforeData() { return {kBefore, sizeof kBefore}; }
std::string_view PageAfterData() { return {kAfter, sizeof kAfter}; }

}  // namespace tovdump
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
