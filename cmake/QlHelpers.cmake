# ql_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
#   One GoogleTest executable per area. Label "threaded" puts its tests into the
#   ThreadSanitizer run as well.
function(ql_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ql_test_support qlframework ${ARG_LIBS})
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels plain)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 120)
endfunction()

# ql_platform_service(<name> [LIBS <libs...>])
#   Builds platform/<name>/**/*.cpp into platform_<name> and adds it to platform_all.
function(ql_platform_service name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(platform_${name} STATIC ${srcs})
  target_include_directories(platform_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(platform_${name} PUBLIC Threads::Threads ${ARG_LIBS})
  target_link_libraries(platform_all INTERFACE platform_${name})
endfunction()
