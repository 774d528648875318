# The setup program with its payload: a copy of scrivora4en with the word
# processor's files appended (format in setup/PayloadFormat.h).
#
# The payload holds the zrv program and every file below ZRV_SETUP_DATA_DIR,
# each under its path relative to that folder (e.g. License.txt,
# Templates/Normal.rtf).

set(ZRV_SETUP_DATA_DIR ${CMAKE_SOURCE_DIR}/resources/setup-data CACHE PATH
    "Files that the setup program installs besides the word processor")

# The setup program loads only the shared libraries it really uses.
target_link_options(scrivora4en PRIVATE -Wl,--as-needed)

add_executable(zrv_mkpayload ${CMAKE_SOURCE_DIR}/setup/tools/mkpayload.cc)
target_link_libraries(zrv_mkpayload PRIVATE zrv_setup ZLIB::ZLIB)

set(_zrv_payload_lines "zrv=$<TARGET_FILE:zrv>\n")
set(_zrv_payload_deps zrv)
if(IS_DIRECTORY ${ZRV_SETUP_DATA_DIR})
  file(GLOB_RECURSE _zrv_setup_data CONFIGURE_DEPENDS RELATIVE ${ZRV_SETUP_DATA_DIR} ${ZRV_SETUP_DATA_DIR}/*)
  list(SORT _zrv_setup_data)
  foreach(_f ${_zrv_setup_data})
    string(APPEND _zrv_payload_lines "${_f}=${ZRV_SETUP_DATA_DIR}/${_f}\n")
    list(APPEND _zrv_payload_deps ${ZRV_SETUP_DATA_DIR}/${_f})
  endforeach()
endif()
# The document templates the program ships.
file(GLOB _zrv_templates CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/DOCTEMPLATE/*.rtf)
list(SORT _zrv_templates)
foreach(_f ${_zrv_templates})
  get_filename_component(_n ${_f} NAME_WE)
  string(SUBSTRING ${_n} 0 1 _first)
  string(SUBSTRING ${_n} 1 -1 _rest)
  string(TOLOWER ${_rest} _rest)
  string(APPEND _zrv_payload_lines "Templates/${_first}${_rest}.rtf=${_f}\n")
  list(APPEND _zrv_payload_deps ${_f})
endforeach()
set(ZRV_SETUP_PAYLOAD_LIST ${CMAKE_BINARY_DIR}/setup/payload-files.txt)
file(GENERATE OUTPUT ${ZRV_SETUP_PAYLOAD_LIST} CONTENT "${_zrv_payload_lines}")

# The wizard's logo travels as the resource "LOGO" of type "PNG" once it exists.
set(ZRV_SETUP_LOGO ${CMAKE_SOURCE_DIR}/resources/setup-logo.png CACHE FILEPATH "Logo of the setup wizard")
set(_zrv_logo_args)
if(EXISTS ${ZRV_SETUP_LOGO})
  set(_zrv_logo_args --resource PNG:LOGO=${ZRV_SETUP_LOGO})
  list(APPEND _zrv_payload_deps ${ZRV_SETUP_LOGO})
endif()
# The drive box's pictures.
foreach(_kind FIXEDDRIVE REMOVABLEDRIVE)
  string(TOLOWER ${_kind} _file)
  list(APPEND _zrv_logo_args --resource PNG:${_kind}=${CMAKE_SOURCE_DIR}/resources/setup-${_file}.png)
  list(APPEND _zrv_payload_deps ${CMAKE_SOURCE_DIR}/resources/setup-${_file}.png)
endforeach()

set(ZRV_SETUP_PROGRAM ${CMAKE_BINARY_DIR}/scrivora4en-setup)
add_custom_command(
  OUTPUT ${ZRV_SETUP_PROGRAM}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:zrv_mkpayload> --exe $<TARGET_FILE:scrivora4en> --out ${ZRV_SETUP_PROGRAM}
          --list ${ZRV_SETUP_PAYLOAD_LIST} ${_zrv_logo_args} $<$<CONFIG:Debug>:--fast>
  DEPENDS zrv_mkpayload scrivora4en ${_zrv_payload_deps} ${ZRV_SETUP_PAYLOAD_LIST}
  COMMENT "Packing the setup program"
  VERBATIM COMMAND_EXPAND_LISTS) # an empty --fast must vanish, not become an empty argument
add_custom_target(scrivora4en_setup ALL DEPENDS ${ZRV_SETUP_PROGRAM})

# The setup tests check the packed program when the build has made it; they
# find it through these. (No build dependency: the setup tests stay buildable
# while the word processor is not.)
function(_zrv_setup_test_hook)
  if(TARGET tests_setup)
    target_compile_definitions(tests_setup PRIVATE
      ZRV_SETUP_PROGRAM="${ZRV_SETUP_PROGRAM}"
      ZRV_PROGRAM="$<TARGET_FILE:zrv>"
      ZRV_SETUP_SCRIPTS="${CMAKE_SOURCE_DIR}/tests/setup")
  endif()
  if(TARGET tests_gui)
    target_compile_definitions(tests_gui PRIVATE ZRV_SETUP_PROGRAM="${ZRV_SETUP_PROGRAM}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zrv_setup_test_hook)
