# The distribution's hardening for the optimised builds, the package's among
# them: the flags that dpkg-buildflags gives for all its hardening features
# (fortified functions, the strong stack protector, format checks, full RELRO
# and immediate binding), and position-independent executables. Debug builds
# go without (fortification needs the optimiser), and so do the sanitizer and
# fuzz builds, whose run-time checks take the place of fortification.
option(WENDARO_HARDENING "Build optimised builds with the distribution's hardening flags" ON)

# The flags of one kind, without the optimisation and debugging defaults
# (the build type sets those) and without the reproducible-build path maps.
function(wendaro_hardening_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
            "DEB_${kind}_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

set(optimised_build_types Release RelWithDebInfo MinSizeRel)
if(WENDARO_HARDENING AND CMAKE_BUILD_TYPE IN_LIST optimised_build_types AND NOT WENDARO_SANITIZE
   AND NOT WENDARO_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  wendaro_hardening_flags(CPPFLAGS preprocessor_flags)
  wendaro_hardening_flags(CXXFLAGS compiler_flags)
  wendaro_hardening_flags(LDFLAGS linker_flags)
  add_compile_options(${preprocessor_flags} ${compiler_flags})
  add_link_options(${linker_flags})
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
