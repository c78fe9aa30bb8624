# The sources of each library, relative to the repository. The main build and the Wine test
# program, a project of its own (tests/wine/program), both take them from here, so that a new file
# cannot be missing from one build alone.

# The sort command: everything of the module but its plug-in entry points, which the tests also
# link directly, built as it is and with the portable code paths.
set(SORT_COMMAND_SOURCES
  module/hostcalls/host.cpp
  module/hostcalls/replacement_memory.cpp
  module/sort/sort_options.cpp
  module/sort/order_lines.cpp
  module/sort/radix_order.cpp
  module/sort/record_keys.cpp
  module/sort/line_endings.cpp
  module/sort/sort_lines.cpp)
# The plug-in's entry points and its commands.
set(SORT_PLUGIN_SOURCES
  module/plugin/command_table.cpp
  module/plugin/commands.cpp
  module/plugin/entry_points.cpp)

set(EDITCONTROL_SOURCES hosts/editcontrol/memory_edit_control.cpp)
set(HOST_PARTS_SOURCES
  hosts/parts/host_window.cpp
  hosts/parts/edit_window.cpp
  hosts/parts/plugin_library.cpp
  hosts/parts/plugin_host.cpp
  hosts/parts/headless_host.cpp)

# What the tests, the fuzz targets and the Wine test program share.
set(TEST_SUPPORT_SOURCES
  testsupport/visible_bytes.cpp
  testsupport/sort_reference.cpp
  testsupport/run_messages.cpp
  testsupport/scripted_control.cpp
  testsupport/edit_view.cpp)
set(IN_PROCESS_HOST_SOURCES testsupport/in_process_host.cpp)
# The differential check of two edit controls, for the conformance tests here and under Wine.
set(DIFFERENTIAL_SOURCES testsupport/differential.cpp)

# Sets `out` to the list named `name` with every path made absolute under `root`.
function(sort_sources_under out root name)
  set(paths ${${name}})
  list(TRANSFORM paths PREPEND ${root}/)
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
