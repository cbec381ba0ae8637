# Run by CPack on the staged files before it packs them: strips the programs
# as Debian's dh_strip does, which also drops the compiler's .comment and
# .note sections that plain stripping keeps.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  if(file MATCHES "\\.so$")
    set(how --strip-unneeded)
  else()
    set(how --strip-all)
  endif()
  execute_process(COMMAND "${CPACK_MERVANE_STRIP}" --remove-section=.comment --remove-section=.note ${how} "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
