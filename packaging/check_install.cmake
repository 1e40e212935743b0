# Installs into a scratch prefix and checks the layout and that the installed programs start.
set(dest ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${dest})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${dest}/usr
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f usr/bin/rovozo usr/bin/rovozo-sim usr/bin/rovozo-cli
          usr/share/applications/org.rovozo.rovozo.desktop
          usr/share/metainfo/org.rovozo.rovozo.metainfo.xml
          usr/share/icons/hicolor/scalable/apps/rovozo.svg
          usr/share/icons/hicolor/16x16/apps/rovozo.png usr/share/icons/hicolor/256x256/apps/rovozo.png
          usr/share/man/man1/rovozo.1.gz usr/share/man/man1/rovozo-sim.1.gz usr/share/man/man1/rovozo-cli.1.gz
          usr/share/doc/rovozo/copyright usr/share/doc/rovozo/changelog.gz
          usr/lib/udev/rules.d/70-rovozo.rules)
  if(NOT EXISTS ${dest}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# The installed tree as the desktop reads it: the AppStream file with its desktop entry and icon.
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --pedantic ${dest}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree failed (${rc}): ${out}${err}")
  endif()
endif()
# Every manual page is read by man without a warning.
find_program(MAN man)
if(MAN)
  foreach(page rovozo rovozo-sim rovozo-cli)
    execute_process(COMMAND ${MAN} --warnings -E UTF-8 -l ${dest}/usr/share/man/man1/${page}.1.gz
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR err)
      message(FATAL_ERROR "man ${page}.1 (${rc}): ${err}")
    endif()
  endforeach()
endif()

foreach(prog rovozo rovozo-sim rovozo-cli)
  execute_process(COMMAND ${dest}/usr/bin/${prog} --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "0\\.1\\.0")
    message(FATAL_ERROR "${prog} --version failed (${rc}): ${out}${err}")
  endif()
endforeach()

# The installed programs do their job: the window starts on the virtual instrument
# (offscreen, first start writes its INI file) and the companion identifies it.
set(folder ${dest}/run)
file(MAKE_DIRECTORY ${folder})
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${dest}/usr/bin/rovozo --simulate --folder ${folder} --quit-after 1500
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT EXISTS ${folder}/rovozo.ini)
  message(FATAL_ERROR "installed rovozo did not start (${rc}): ${out}${err}")
endif()
execute_process(COMMAND ${dest}/usr/bin/rovozo-cli --simulate identify
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out MATCHES "model=R7")
  message(FATAL_ERROR "installed rovozo-cli did not identify the instrument (${rc}): ${out}${err}")
endif()

# Without --folder, the installed window keeps its files in the per-user data folder, even though
# this prefix is writable (as /usr/bin is for root): nothing lands beside the executables.
set(ENV{HOME} ${dest}/home)
set(ENV{XDG_DATA_HOME} ${dest}/home/data)
execute_process(COMMAND ${dest}/usr/bin/rovozo --simulate --quit-after 1500
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dest}/home/data/rovozo/rovozo.ini)
  message(FATAL_ERROR "installed rovozo kept no rovozo.ini in the per-user data folder (${rc}): ${out}${err}")
endif()
file(GLOB beside RELATIVE ${dest}/usr/bin ${dest}/usr/bin/*)
list(SORT beside)
if(NOT beside STREQUAL "rovozo;rovozo-cli;rovozo-sim")
  message(FATAL_ERROR "the installed program wrote beside its executable: ${beside}")
endif()

# A portable copy (the executable alone in a folder of its own) keeps them in its folder.
set(portable ${dest}/portable)
file(MAKE_DIRECTORY ${portable})
file(COPY ${dest}/usr/bin/rovozo DESTINATION ${portable})
execute_process(COMMAND ${portable}/rovozo --simulate --quit-after 1500
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT EXISTS ${portable}/rovozo.ini)
  message(FATAL_ERROR "a portable rovozo kept no rovozo.ini in its own folder (${rc}): ${out}${err}")
endif()
