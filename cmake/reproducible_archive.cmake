# Run by CPack once it has made an archive: makes it again from the same staged files so that two
# builds of one commit give the same bytes, and records its SHA-256 sum in SHA256SUMS beside it.
#
# CPack's own zip stores every file's access and change times, which no setting leaves out and
# which differ between any two builds. Info-ZIP's zip with -X stores the modification time alone,
# set here to the date of the commit (SOURCE_DATE_EPOCH when given), in UTC.

function(archive_date result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${result} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CPACK_SORT_SOURCE_DIR}
                  OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  # Outside a git checkout: the earliest date a zip entry can hold, 1980-01-01.
  if(failed OR NOT date MATCHES "^[0-9]+$")
    set(date 315532800)
  endif()
  set(${result} ${date} PARENT_SCOPE)
endfunction()

# Every entry a file (no folder entries), in name order, all with the same time.
function(rewrite_archive archive staged date)
  file(GLOB_RECURSE entries RELATIVE ${staged} ${staged}/*)
  list(SORT entries)
  execute_process(COMMAND touch -d @${date} ${entries} WORKING_DIRECTORY ${staged}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${archive})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -D -q ${archive} ${entries}
                  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# One line per archive, sorted, so the file is the same whichever width is packaged first; the
# line of an archive made again is replaced.
function(record_sum archive sums)
  file(SHA256 ${archive} sum)
  get_filename_component(name ${archive} NAME)
  string(REPLACE "." "\\." pattern "  ${name}$")
  set(lines "")
  if(EXISTS ${sums})
    file(STRINGS ${sums} lines)
    list(FILTER lines EXCLUDE REGEX "${pattern}")
  endif()
  list(APPEND lines "${sum}  ${name}")
  list(SORT lines COMPARE STRING)
  list(JOIN lines "\n" text)
  file(WRITE ${sums} "${text}\n")
endfunction()

archive_date(date)
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  rewrite_archive(${archive} ${CPACK_TEMPORARY_DIRECTORY} ${date})
  record_sum(${archive} ${CPACK_OUTPUT_FILE_PREFIX}/SHA256SUMS)
endforeach()
