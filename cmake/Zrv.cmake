# One static library per code folder. Sources are picked up from the folder
# (non-recursive into tests), so adding a file needs no edit here.
function(zrv_library name folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(_src)
    add_library(zrv_${name} STATIC ${_src})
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

# One GoogleTest program per tests/<folder>; CTest labels it with its area.
function(zrv_tests name label folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(tests_${name} ${_src})
  target_link_libraries(tests_${name} PRIVATE ${ARGN} zrv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(tests_${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300)
endfunction()
