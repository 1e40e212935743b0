# Runs lintian on the package packaging_deb built and fails on any error it reports; warnings
# and notes are printed for the log.
file(GLOB debs ${BUILD_DIR}/deb-check/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected the one package packaging_deb builds, found: ${debs}")
endif()
execute_process(COMMAND ${LINTIAN} --info --display-info --no-tag-display-limit ${debs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
message(STATUS "lintian (${rc}):\n${report}${err}")
string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${report}")
if(errors)
  message(FATAL_ERROR "lintian reports errors:${errors}")
endif()
# Any other non-zero status is lintian itself failing, which must not pass for a clean report.
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian failed (${rc}): ${err}")
endif()
