# Run by cpack on the staged files, before the package is made: the Depends field from
# dpkg-shlibdeps over the ELF files, as CPack's own SHLIBDEPS would, but without the ldconfig
# maintainer scripts CPack adds for any shared object below /usr/lib (the plugin is a module
# in a folder of its own, which the dynamic linker never searches).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elfFiles "")
foreach(file IN LISTS staged)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elfFiles "${file}")
  endif()
endforeach()
if(elfFiles)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "")
  execute_process(COMMAND dpkg-shlibdeps -O ${elfFiles}
                  WORKING_DIRECTORY "${work}"
                  OUTPUT_VARIABLE substvars ERROR_VARIABLE errors RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" found "${substvars}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
endif()
