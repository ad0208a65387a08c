# The release being made: its version is project()'s, its date that of NEWS.md's first
# entry, which must be for that version. Its packaging release, the package's version
# VERSION-N, is that entry's first "- Package VERSION-N (YYYY-MM-DD): ..." line: every
# packaging release adds one, so apt moves between two builds of one version. Every file
# that names either takes it from the variables set here.

# "Www, DD Mmm YYYY 00:00:00 +0000" (the Debian changelog's) and the seconds since 1970 of a
# day, into ${prefix}_RFC2822 and ${prefix}_EPOCH.
function(zorplin_day prefix year month day)
  string(REGEX REPLACE "^0" "" m ${month})
  string(REGEX REPLACE "^0" "" d ${day})
  # Days since 1970-01-01 in the proleptic Gregorian calendar, the year starting in March.
  set(y ${year})
  if(m LESS 3)
    math(EXPR y "${y} - 1")
    math(EXPR mp "${m} + 9")
  else()
    math(EXPR mp "${m} - 3")
  endif()
  math(EXPR days "365 * ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + (153 * ${mp} + 2) / 5 + ${d} - 1 - 719468")
  math(EXPR epoch "${days} * 86400")
  # 1970-01-01 was a Thursday.
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  math(EXPR m "${m} - 1")
  list(GET months ${m} name)
  set(${prefix}_RFC2822 "${weekday}, ${day} ${name} ${year} 00:00:00 +0000" PARENT_SCOPE)
  set(${prefix}_EPOCH ${epoch} PARENT_SCOPE)
endfunction()

function(zorplin_release news)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
  file(STRINGS ${news} lines REGEX "^(## |- Package )")
  list(GET lines 0 heading)
  if(NOT heading MATCHES "^## ([0-9.]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    message(FATAL_ERROR "${news}: the first release heading is not \"## VERSION (YYYY-MM-DD)\": ${heading}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${news}'s newest entry is for ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: "
                        "add the release's entry")
  endif()
  set(year ${CMAKE_MATCH_2})
  set(month ${CMAKE_MATCH_3})
  set(day ${CMAKE_MATCH_4})
  set(ZORPLIN_RELEASE_DATE ${year}-${month}-${day} PARENT_SCOPE)
  # The program's own spelling, in the About dialog and the settings file.
  set(ZORPLIN_RELEASE_DATE_SLASHED ${year}/${month}/${day} PARENT_SCOPE)

  set(package "")
  list(LENGTH lines count)
  if(count GREATER 1)
    list(GET lines 1 package)
  endif()
  string(REPLACE "." "\\." escaped ${PROJECT_VERSION})
  if(NOT package MATCHES "^- Package ${escaped}-([1-9][0-9]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\): ")
    message(FATAL_ERROR "${news}: the newest entry's first \"- Package\" line is not "
                        "\"- Package ${PROJECT_VERSION}-N (YYYY-MM-DD): ...\": ${package}")
  endif()
  set(ZORPLIN_PACKAGE_REVISION ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(ZORPLIN_PACKAGE_VERSION ${PROJECT_VERSION}-${CMAKE_MATCH_1} PARENT_SCOPE)
  set(ZORPLIN_PACKAGE_DATE ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4} PARENT_SCOPE)
  zorplin_day(package ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  set(ZORPLIN_PACKAGE_DATE_RFC2822 ${package_RFC2822} PARENT_SCOPE)

  # The time the release files carry (file times in the .deb, the zip and the installer), so
  # that two builds of one commit give the same bytes: the caller's SOURCE_DATE_EPOCH, else
  # the commit's time, else (a tree without its .git) the packaging release's day.
  set(epoch ${package_EPOCH})
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --git-path logs/HEAD
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git RESULT_VARIABLE failed
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REPLACE "\n" ";" git "${git}")
      # Only this tree's own repository: an unpacked tarball inside another has none.
      if(NOT failed AND git MATCHES ";")
        list(GET git 0 top)
        list(GET git 1 log)
        file(REAL_PATH ${top} top)
        file(REAL_PATH ${CMAKE_SOURCE_DIR} source)
        if(top STREQUAL source)
          execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                          OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
          # A new commit configures again.
          file(REAL_PATH ${log} log BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
          if(EXISTS ${log})
            set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${log})
          endif()
        endif()
      endif()
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
  endif()
  set(ZORPLIN_SOURCE_DATE_EPOCH ${epoch} PARENT_SCOPE)
endfunction()
