# Every tests/<subsystem>/tst_<name>.cpp is one Qt Test program, registered
# with CTest as <subsystem>_<name> and linked with lanjian_<subsystem> and the
# shared test support, lanjian_test_support (defined in tests/CMakeLists.txt).
# Tests run on the offscreen platform and find the read-only fixtures
# through LANJIAN_FIXTURES.

# The fixtures live in tests/data; the build tree gets a copy with every
# packed archive unpacked beside the files, so tests read one folder.
set(LANJIAN_FIXTURES "${CMAKE_BINARY_DIR}/tests/data")
file(GLOB_RECURSE fixture_files RELATIVE ${CMAKE_SOURCE_DIR}/tests/data
     CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/*)
foreach(fixture ${fixture_files})
  set(source ${CMAKE_SOURCE_DIR}/tests/data/${fixture})
  get_filename_component(folder ${LANJIAN_FIXTURES}/${fixture} DIRECTORY)
  if(fixture MATCHES "\\.tar\\.xz$")
    # Unpacked again only when the archive is newer than the last unpacking.
    set(stamp ${LANJIAN_FIXTURES}/${fixture}.unpacked)
    if(NOT EXISTS ${stamp} OR ${source} IS_NEWER_THAN ${stamp})
      file(ARCHIVE_EXTRACT INPUT ${source} DESTINATION ${folder})
      file(TOUCH ${stamp})
    endif()
  else()
    configure_file(${source} ${LANJIAN_FIXTURES}/${fixture} COPYONLY)
  endif()
endforeach()

function(lanjian_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lanjian_test_support ${ARG_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name})
  set_property(GLOBAL APPEND PROPERTY LANJIAN_TEST_TARGETS ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    TIMEOUT 900)
endfunction()

# A subsystem's support/ folder is built once, as a library that each of its
# test programs links.
function(lanjian_add_subsystem_tests subsystem)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/tst_*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/support/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/support/*.h)
  set(libraries lanjian_${subsystem} ${ARGN})
  if(support MATCHES "\\.cpp")
    set(support_library lanjian_${subsystem}_test_support)
    add_library(${support_library} STATIC ${support})
    target_link_libraries(${support_library} PUBLIC lanjian_test_support ${libraries})
    set(libraries ${support_library})
    set(support)
  endif()
  foreach(test ${tests})
    get_filename_component(base ${test} NAME_WE)
    string(REGEX REPLACE "^tst_" "" base ${base})
    lanjian_add_test(${subsystem}_${base} SOURCES ${test} ${support} LIBRARIES ${libraries})
  endforeach()
endfunction()
