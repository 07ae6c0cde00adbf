# Fails when adapted engine source still holds a form that depends on the
# length or spelling of the library's original prefix. Such a form compiles
# and runs, but reads past or short of a renamed name (ALTER TABLE ADD COLUMN
# once looked up the wrong table this way), or lets a pattern miss the
# engine's own tables. Counts after a reserved name are spelled
# SQLITE_LITLEN("...") in adaptation.patch, so they follow the rename.
#
# Included by adapt.cmake; also runs on its own:
#   cmake -DCHECK_FILE=path -P adapt_check.cmake

# CMake lists split badly at unbalanced square brackets, so the text is
# searched with them (and semicolons) replaced; a rule writes a literal
# bracket as \\[ or \\].
function(_zk_check_form copy what re)
  string(REPLACE "\\[" "<LB>" re "${re}")
  string(REPLACE "\\]" "<RB>" re "${re}")
  file(STRINGS "${copy}" _lines REGEX "${re}")
  set(_found "${_zk_found}")
  foreach(_line IN LISTS _lines)
    # Comment lines, and lines that were checked and do not depend on the prefix:
    # the eponymous "pragma_" tables' own prefix, declarations of buffers.
    if(_line MATCHES "^[ \t]*(\\*|/\\*|//)"
       OR _line MATCHES "pragmaLocate\\(zName\\+7\\)"
       OR _line MATCHES "char[ \t]+z[A-Za-z]*<LB>[0-9]+<RB>")
      continue()
    endif()
    string(STRIP "${_line}" _line)
    string(REPLACE "<LB>" "[" _line "${_line}")
    string(REPLACE "<RB>" "]" _line "${_line}")
    string(APPEND _found "\n  ${what}: ${_line}")
  endforeach()
  set(_zk_found "${_found}" PARENT_SCOPE)
endfunction()

function(zk_check_adapted path)
  file(READ "${path}" _text)
  string(REPLACE ";" "," _text "${_text}")
  string(REPLACE "[" "<LB>" _text "${_text}")
  string(REPLACE "]" "<RB>" _text "${_text}")
  set(_copy "${path}.check")
  file(WRITE "${_copy}" "${_text}")
  set(_zk_found "")
  _zk_check_form("${_copy}" "a literal count after a reserved name"
                 "\"(zkdb|sqlite)[A-Za-z0-9_]*\"[ \t]*,[ \t]*[0-9]+[ \t]*\\)")
  _zk_check_form("${_copy}" "the library's name in a LIKE or GLOB pattern"
                 "(LIKE|GLOB|like|glob|strlike|strglob)[ \t(]*['\"]sqlite")
  _zk_check_form("${_copy}" "the library's name before an escaped underscore"
                 "sqlite([A-Z]|\\\\)+_")
  _zk_check_form("${_copy}" "a numeric offset into a name"
                 "(zName|zTab|zTabName|zTable|zIdx|zIdxName)[ \t]*(\\[|\\+)[ \t]*([2-9]|[1-9][0-9]+)([^0-9]|$)")
  _zk_check_form("${_copy}" "a numeric offset after a name in SQL"
                 "substr\\(name[ \t]*,[^)]*[0-9]")
  _zk_check_form("${_copy}" "a length test beside a reserved name"
                 "[=!<>]=[ \t]*([2-9]|[1-9][0-9]+)[ \t]*&&.*\"(zkdb|sqlite)_")
  file(REMOVE "${_copy}")
  if(NOT _zk_found STREQUAL "")
    message(FATAL_ERROR "prefix-dependent form left in ${path}:${_zk_found}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED CHECK_FILE)
    message(FATAL_ERROR "usage: cmake -DCHECK_FILE=path -P adapt_check.cmake")
  endif()
  zk_check_adapted("${CHECK_FILE}")
endif()
