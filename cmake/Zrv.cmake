# CI can build the libraries and test programs in batches of files
# (ZRV_UNITY): the shared headers are then parsed once per batch instead of
# once per file. Developers keep it off, since a touched file recompiles its
# whole batch.
option(ZRV_UNITY "Compile the libraries and test programs in batches of files (for CI)" OFF)
set(ZRV_UNITY_BATCH 16 CACHE STRING "Files per batch when ZRV_UNITY is on")
set(ZRV_UNITY_LIBRARIES platform foundation document layout formats editing findclip setup)
# The command, shell and application-services layers mix the form headers' enums with the
# document's (bsNone, taCenter), and their files and the test programs' keep
# small helpers of the same names, so they compile in fixed groups of files
# known to go together (cmake/UnityGroups.cmake, written by
# scripts/unity-groups.py). A file in no group, as every new one, keeps its
# own unit until the groups are written again.
include(${CMAKE_CURRENT_LIST_DIR}/UnityGroups.cmake)
# Files that keep their own translation unit: the form headers' enums clash
# with the document's (bsNone, taCenter), or their hook wrappers share names
# with another file's of the library.
set(ZRV_UNITY_ALONE
)
# The groups of a target that has them (ZRV_UNITY_GROUP_<target>_<n>).
function(zrv_unity_groups target)
  if(ZRV_UNITY AND DEFINED ZRV_UNITY_GROUP_${target}_1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    set(_i 1)
    while(DEFINED ZRV_UNITY_GROUP_${target}_${_i})
      foreach(_f ${ZRV_UNITY_GROUP_${target}_${_i}})
        set_source_files_properties(${CMAKE_SOURCE_DIR}/${_f} PROPERTIES UNITY_GROUP ${target}_${_i})
      endforeach()
      math(EXPR _i "${_i} + 1")
    endwhile()
  endif()
endfunction()

function(zrv_unity target)
  if(ZRV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZRV_UNITY_BATCH})
    foreach(_f ${ZRV_UNITY_ALONE})
      set_source_files_properties(${CMAKE_SOURCE_DIR}/${_f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()

# One static library per code folder. Sources are picked up from the folder
# (non-recursive into tests), so adding a file needs no edit here.
function(zrv_library name folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(_src)
    add_library(zrv_${name} STATIC ${_src})
    if(name IN_LIST ZRV_UNITY_LIBRARIES)
      zrv_unity(zrv_${name})
    else()
      zrv_unity_groups(zrv_${name})
    endif()
    target_include_directories(zrv_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    foreach(dep ${ARGN})
      target_link_libraries(zrv_${name} PUBLIC zrv_${dep})
    endforeach()
  else()
    add_library(zrv_${name} INTERFACE)
    target_include_directories(zrv_${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    foreach(dep ${ARGN})
      target_link_libraries(zrv_${name} INTERFACE zrv_${dep})
    endforeach()
  endif()
endfunction()

# Flags of test code in debug builds (see tests/CMakeLists.txt).
function(zrv_test_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0 -g1>)
  # The sanitizers watch the code under test, which the libraries carry;
  # instrumenting the test bodies too would double their compile time and
  # check only the tests themselves. The programs still link the runtime.
  # Nor do their own line tables pay off there: failures name the line through
  # the test macros, and describing the bodies cost a quarter of their compile.
  if(ZRV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
  endif()
  # ccache caches files compiled with a precompiled header only when told to.
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

# One GoogleTest program per tests/<folder>; CTest labels it with its area.
# CTest runs each program in a few shards (GoogleTest's own sharding, one
# process each) rather than one process per test case: every process starts
# Qt and the sanitizers, which costs more than most cases. A failing shard's
# output ends with the failing cases by name ("[  FAILED  ] Suite.Case").
#   zrv_tests(name label folder libraries... [SHARDS n])
# SHARDS (default 2) spreads a long program over more processes; shards of
# one program run in parallel, so the slowest shard sets the pace.
set(ZRV_TEST_SEED 1 CACHE STRING "Seed of the shuffled test order (0: a new one each run)")
function(zrv_tests name label folder)
  cmake_parse_arguments(PARSE_ARGV 3 _t "" "SHARDS" "")
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(tests_${name} ${_src})
  target_link_libraries(tests_${name} PRIVATE ${_t_UNPARSED_ARGUMENTS} zrv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  zrv_test_flags(tests_${name})
  target_precompile_headers(tests_${name} REUSE_FROM zrv_testsupport)
  zrv_unity_groups(tests_${name})
  if(NOT _t_SHARDS)
    set(_t_SHARDS 2)
  endif()
  # Cases run in a shuffled order, so that one leaning on state another left
  # behind fails here rather than after an unrelated change. The seed is
  # fixed so that a failure repeats (0 takes a new seed each run).
  math(EXPR _last "${_t_SHARDS} - 1")
  foreach(_i RANGE ${_last})
    math(EXPR _n "${_i} + 1")
    add_test(NAME ${name}.${_n}of${_t_SHARDS} COMMAND tests_${name})
    set_tests_properties(${name}.${_n}of${_t_SHARDS} PROPERTIES
      LABELS ${label}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${_t_SHARDS};GTEST_SHARD_INDEX=${_i};GTEST_SHUFFLE=1;GTEST_RANDOM_SEED=${ZRV_TEST_SEED}"
      TIMEOUT 600)
  endforeach()
endfunction()
