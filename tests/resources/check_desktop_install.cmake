# cmake -DBUILD=<build dir> -DPREFIX=<empty prefix> -P check_desktop_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component desktop --prefix ${PREFIX}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file
    share/applications/io.orlet.Orlet.desktop
    share/metainfo/io.orlet.Orlet.metainfo.xml
    share/icons/hicolor/32x32/apps/orlet.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The menu entry, the metainfo and the icon name one another.
file(READ ${PREFIX}/share/applications/io.orlet.Orlet.desktop entry)
file(READ ${PREFIX}/share/metainfo/io.orlet.Orlet.metainfo.xml metainfo)
if(NOT entry MATCHES "\nIcon=orlet\n" OR NOT entry MATCHES "\nExec=orlet\n")
  message(FATAL_ERROR "the desktop entry does not start orlet with its icon")
endif()
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">io.orlet.Orlet.desktop</launchable>"
   OR NOT metainfo MATCHES "<id>io.orlet.Orlet</id>")
  message(FATAL_ERROR "the metainfo does not name the installed desktop entry")
endif()
