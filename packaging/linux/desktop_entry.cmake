# Run by the install: writes the menu entry with the help document's URL under
# the prefix being installed to (`cmake --install --prefix`, the package's
# /usr), which the build cannot know. Given template, out and datadir.
if(IS_ABSOLUTE "${datadir}")
  set(data "${datadir}")
else()
  set(data "${CMAKE_INSTALL_PREFIX}/${datadir}")
endif()

# A file: URL of the command line's topic page, every byte but the unreserved
# ones and "/" percent-encoded; in an Exec line "%" is then doubled.
string(HEX "${data}/zorplin/zorplin-context-1.html" hex)
string(LENGTH "${hex}" length)
set(path "")
if(length GREATER 0)
  math(EXPR last "${length} - 2")
  foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR code "0x${byte}")
    if((code GREATER_EQUAL 48 AND code LESS_EQUAL 57) OR (code GREATER_EQUAL 65 AND code LESS_EQUAL 90)
       OR (code GREATER_EQUAL 97 AND code LESS_EQUAL 122) OR code EQUAL 45 OR code EQUAL 46 OR code EQUAL 95
       OR code EQUAL 126 OR code EQUAL 47)
      string(ASCII ${code} char)
      string(APPEND path "${char}")
    else()
      string(TOUPPER "${byte}" byte)
      string(APPEND path "%%${byte}")
    endif()
  endforeach()
endif()
set(ZORPLIN_HELP_URL "file://${path}")

configure_file("${template}" "${out}/org.zorplin.Zorplin.desktop" @ONLY)
file(INSTALL DESTINATION "${data}/applications" TYPE FILE FILES "${out}/org.zorplin.Zorplin.desktop")
