# Builds the Debian package and checks its dependencies and contents.
set(out ${BUILD_DIR}/deb-check)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND cpack -G DEB -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${log}")
endif()
file(GLOB debs ${out}/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc)
foreach(lib libqt6widgets6 libqt6serialport6 libqt6printsupport6 libhidapi-hidraw0 libfreexl1 libzip4)
  if(NOT depends MATCHES "${lib}")
    message(FATAL_ERROR "Depends lacks ${lib}: ${depends}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE contents)
foreach(f ./usr/bin/rovozo ./usr/bin/rovozo-cli ./usr/lib/udev/rules.d/70-rovozo.rules
          ./usr/share/applications/org.rovozo.rovozo.desktop
          ./usr/share/doc/rovozo/copyright ./usr/share/doc/rovozo/changelog.gz
          ./usr/share/man/man1/rovozo.1.gz ./usr/share/icons/hicolor/256x256/apps/rovozo.png)
  string(FIND "${contents}" "${f}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "package lacks ${f}")
  endif()
endforeach()

# One version everywhere: the package, the top changelog entry and the newest AppStream release.
execute_process(COMMAND dpkg-deb -f ${debs} Version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-parsechangelog -l ${SOURCE_DIR}/packaging/changelog -S Version
                OUTPUT_VARIABLE logged OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
file(READ ${SOURCE_DIR}/packaging/org.rovozo.rovozo.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metainfo}")
if(NOT rc EQUAL 0 OR NOT logged STREQUAL version OR NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "package version ${version}, changelog ${logged}, AppStream release ${CMAKE_MATCH_1}")
endif()
message(STATUS "package ${debs}, Depends: ${depends}")
