# cmake -DWINDRES=... -DCPP=... -DRC=<orlet.rc> -DOUT=<work dir> -P check_windows_resources.cmake
# Compiles the resource script, reads the result back as text and looks for each resource with
# its type, name, language and contents.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${WINDRES} --preprocessor=${CPP} ${RC} -O res -o ${OUT}/orlet.res
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "windres could not compile ${RC}:\n${errors}")
endif()
execute_process(COMMAND ${WINDRES} -i ${OUT}/orlet.res -O rc -o ${OUT}/readback.rc RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "windres could not read back orlet.res")
endif()
file(READ ${OUT}/readback.rc text)

set(failures "")
function(expect_in_order)
  set(from 0)
  foreach(piece IN LISTS ARGN)
    string(SUBSTRING "${text}" ${from} -1 rest)
    string(FIND "${rest}" "${piece}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n  missing (in this order): ${piece}" PARENT_SCOPE)
      return()
    endif()
    math(EXPR from "${from} + ${at}")
  endforeach()
endfunction()

# Language-neutral picture and sound; the picture keeps its info header, 655 x 472, 24 bits,
# 928,896 pixel bytes, 2,834 pixels per metre.
expect_in_order("LANGUAGE 0, 0" "3000 \"WAVE\"" "1500 2 /* RT_BITMAP */"
  "0x28L      , 0x28fL     , 0x1d8L     , 0x180001L  , 0x0L       , 0xe2c80L   , 0xb12L     , 0xb12L")
# Icon and version block in Italian.
expect_in_order("1500 2 /* RT_BITMAP */" "LANGUAGE 16, 1" "/* RT_ICON */"
  "\"MAINICON\" 14 /* RT_GROUP_ICON */" "\"\\040\\040\\020\\000\", 1, 4," "1 VERSIONINFO")
expect_in_order("1 VERSIONINFO" " FILEVERSION 1, 0, 0, 1" " PRODUCTVERSION 1, 0, 0, 1"
  " FILEOS 0x4" " FILETYPE 0x1" "BLOCK \"041004E4\""
  "VALUE \"CompanyName\", \"Orlet developers\"" "VALUE \"FileDescription\", \"\""
  "VALUE \"FileVersion\", \"1.0.0.1\"" "VALUE \"InternalName\", \"Orlet\""
  "VALUE \"LegalCopyright\", \"\"" "VALUE \"LegalTrademarks\", \"\""
  "VALUE \"OriginalFilename\", \"Orlet\"" "VALUE \"ProductName\", \"Orlet\""
  "VALUE \"ProductVersion\", \"1.0.0.0\"" "VALUE \"Comments\", \"\""
  "VALUE \"Translation\", 0x410, 1252")
# The manifest, language-neutral again.
expect_in_order("1 VERSIONINFO" "LANGUAGE 0, 0" "1 24 /* RT_MANIFEST */"
  "<assemblyIdentity name=\"\"Orlet\"\" version=\"\"1.0.0.0\"\" processorArchitecture=\"\"X86\"\" type=\"\"win32\"\"/>"
  "<description>A developer tool to show bit configurations</description>"
  "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
  "processorArchitecture=\"\"X86\"\" publicKeyToken=\"\"6595b64144ccf1df\"\" language=\"\"*\"\""
  "<requestedExecutionLevel level=\"\"asInvoker\"\" uiAccess=\"\"false\"\"/>")

if(failures)
  message(FATAL_ERROR "orlet.res is not as meant:${failures}")
endif()
