# Install step of a Windows package: every program in TOV_PROGRAMS, already
# installed, is split into the stripped program and <program>.debug holding
# its debug information, which the program's .gnu_debuglink section names
# (with the debug file's checksum). TOV_OBJCOPY is the toolchain's objcopy.
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(program IN LISTS TOV_PROGRAMS)
  message(STATUS "Splitting the debug information off: ${dir}/${program}")
  execute_process(COMMAND ${TOV_OBJCOPY} --only-keep-debug ${program} ${program}.debug
                  WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${TOV_OBJCOPY} --strip-all --add-gnu-debuglink=${program}.debug ${program}
                  WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
