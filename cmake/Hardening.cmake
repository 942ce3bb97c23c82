# The hardening flags Debian builds its packages with (dpkg-buildflags, hardening=+all), for
# optimised builds outside the sanitizer and fuzz trees: stack protector, format checks,
# _FORTIFY_SOURCE, full RELRO with immediate binding. Optimisation and debug flags stay the
# build type's.
option(MORVEL_HARDENING "Build with dpkg-buildflags' hardening flags" ON)
set(MORVEL_HARDENED OFF)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(MORVEL_HARDENING AND DPKG_BUILDFLAGS AND NOT MORVEL_SANITIZE AND NOT MORVEL_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  function(morvel_buildflags kind out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-g|^-O|^-ffile-prefix-map=")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  morvel_buildflags(CPPFLAGS cppFlags)
  morvel_buildflags(CXXFLAGS cxxFlags)
  morvel_buildflags(LDFLAGS ldFlags)
  set(MORVEL_HARDENING_COMPILE_OPTIONS ${cppFlags} ${cxxFlags})
  set(MORVEL_HARDENING_LINK_OPTIONS ${ldFlags})
  add_compile_options(${MORVEL_HARDENING_COMPILE_OPTIONS})
  add_link_options(${MORVEL_HARDENING_LINK_OPTIONS})
  set(MORVEL_HARDENED ON)
endif()
