# The release being made: its version is project()'s, its date that of NEWS.md's first
# entry, which must be for that version. Every file that names either takes it from the
# variables set here.
function(zorplin_release news)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
  file(STRINGS ${news} heading REGEX "^## " LIMIT_COUNT 1)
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

  # The Debian changelog's: RFC 2822, with the day of the week (Zeller's congruence).
  string(REGEX REPLACE "^0" "" m ${month})
  string(REGEX REPLACE "^0" "" d ${day})
  set(y ${year})
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${d} + (13 * (${m} + 1)) / 5 + ${y} % 100 + (${y} % 100) / 4 + (${y} / 100) / 4 + 5 * (${y} / 100)) % 7")
  set(weekdays Sat Sun Mon Tue Wed Thu Fri)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  string(REGEX REPLACE "^0" "" m ${month})
  math(EXPR m "${m} - 1")
  list(GET months ${m} month)
  set(ZORPLIN_RELEASE_DATE_RFC2822 "${weekday}, ${day} ${month} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
