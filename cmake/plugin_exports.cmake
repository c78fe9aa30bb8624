# The names a host looks up in the module, each published a second time with a leading underscore.
# The Windows export file and the Linux version script are both made from this one list.
set(SORT_PLUGIN_EXPORTS setInfo getName getFuncsArray beNotified)

function(sort_export_plugin_names target)
  if(WIN32)
    set(definitions "EXPORTS\n")
    foreach(name IN LISTS SORT_PLUGIN_EXPORTS)
      string(APPEND definitions "  ${name}\n  _${name} = ${name}\n")
    endforeach()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Sort.def "${definitions}")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Sort.def)
    return()
  endif()
  set(script "{\n  global:\n")
  foreach(name IN LISTS SORT_PLUGIN_EXPORTS)
    string(APPEND script "    ${name};\n    _${name};\n")
    target_link_options(${target} PRIVATE "LINKER:--defsym=_${name}=${name}")
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/exports.map "${script}")
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/exports.map"
    "LINKER:--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_CURRENT_BINARY_DIR}/exports.map)
endfunction()
