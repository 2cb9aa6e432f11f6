# Options every target of the project carries.
add_library(zelu_options INTERFACE)
target_compile_features(zelu_options INTERFACE cxx_std_20)
target_compile_options(zelu_options INTERFACE -Wall -Wextra -Wpedantic)
if(ZELU_WERROR)
  target_compile_options(zelu_options INTERFACE -Werror)
endif()
target_compile_definitions(zelu_options INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)
# Each test program and benchmark links the whole core: LLVM's linker (scripts/setup installs it)
# links one in a quarter of the default linker's time. Where it is missing the default links.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZELU_HAVE_LLD)
if(ZELU_HAVE_LLD)
  target_link_options(zelu_options INTERFACE -fuse-ld=lld)
endif()

# The JSON library and the Qt headers that nearly every file includes cost most of a file's
# compile time; each library precompiles them once (a build on two cores would take far longer
# without). Only headers that do not read per-target macros belong here.
option(ZELU_PCH "Precompile the common headers" ON)
set(ZELU_PCH_HEADERS <nlohmann/json.hpp> <QString> <QStringList> <QByteArray> <QList> <QHash> <QObject>
  <QTimer> <functional> <memory> <optional> <vector>)
# A library compiled in batches (ZELU_UNITY) reads the common headers once per batch anyway, so
# its own precompiled header costs more than it saves (measured: a two-core build of the program
# ran 8 % faster without); the test programs keep theirs.
function(zelu_use_pch target)
  if(ZELU_PCH AND NOT ZELU_UNITY)
    target_precompile_headers(${target} PRIVATE ${ZELU_PCH_HEADERS})
  endif()
endfunction()

# A build from nothing (CI, scripts/test) compiles each library's sources in batches: a file
# then no longer loads the common headers on its own, which is most of the compile time of a small
# file. Off by default, so that an edit rebuilds one file and a missing include shows at once.
option(ZELU_UNITY "Compile the libraries' sources in batches" OFF)
function(zelu_batch_sources target)
  if(ZELU_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# The definitions of every test program, and so of the precompiled header they share: a
# precompiled header made with other definitions would be refused. Tests are held to the same
# literal rule as the program: a text is a QString literal (u"..."_s), never a byte string.
set(ZELU_TEST_DEFINITIONS QT_FORCE_ASSERTS QT_NO_CAST_FROM_ASCII)

# Test programs share one precompiled header, made with the test programs' own definitions.
if(ZELU_PCH)
  file(WRITE ${PROJECT_BINARY_DIR}/zelu_test_pch.cpp "// precompiled-header anchor for the tests\n")
  add_library(zelu_test_pch OBJECT ${PROJECT_BINARY_DIR}/zelu_test_pch.cpp)
  target_link_libraries(zelu_test_pch PRIVATE zelu_options zelu_strict_warnings Qt6::Core)
  target_compile_definitions(zelu_test_pch PRIVATE ${ZELU_TEST_DEFINITIONS})
  target_precompile_headers(zelu_test_pch PRIVATE ${ZELU_PCH_HEADERS})
endif()

# Stricter checks for the program's own libraries, the stand-in peers and the benchmarks: no
# implicit conversion of byte strings to QString, shadowed names, and class hierarchies that lose
# a destructor or hide an overload. Linked PRIVATE, so what only includes the headers is not held
# to them. The test programs take the warnings here and the define with ZELU_TEST_DEFINITIONS.
add_library(zelu_strict_warnings INTERFACE)
target_compile_options(zelu_strict_warnings INTERFACE -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
add_library(zelu_strict INTERFACE)
target_link_libraries(zelu_strict INTERFACE zelu_strict_warnings)
target_compile_definitions(zelu_strict INTERFACE QT_NO_CAST_FROM_ASCII)

# The include root of a library: a folder of the build tree that holds the library's own headers,
# and nothing else, under the path the code includes them by ("store/box.h" for the store's
# box.h, "ui/sale/saleview.h" for a screen). A target sees the roots of the libraries it links
# and no others, so an include against the direction of the links fails to compile instead of
# linking by luck. `folder` is the library's folder below src/core or src; RECURSE takes its
# subfolders along (a library whose subfolders are no libraries of their own).
function(zelu_include_root target folder)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  set(_root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${_root})
  if(ARG_RECURSE)
    get_filename_component(_parent ${_root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${folder} SYMBOLIC)
  else()
    file(MAKE_DIRECTORY ${_root}/${folder})
    file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(_header ${_headers})
      get_filename_component(_name ${_header} NAME)
      file(CREATE_LINK ${_header} ${_root}/${folder}/${_name} SYMBOLIC)
    endforeach()
  endif()
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# A core library made of every source file in the calling folder, held to zelu_strict. DEPENDS
# are part of its interface; PRIVATE_DEPENDS are used only by its .cpp files.
#   zelu_core_library(NAME zelu_common DEPENDS Qt6::Core ... PRIVATE_DEPENDS PkgConfig::QRENCODE)
function(zelu_core_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ARG_NAME} STATIC ${_sources})
  target_link_libraries(${ARG_NAME} PUBLIC zelu_options ${ARG_DEPENDS})
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE zelu_strict)
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR}/src/core ${CMAKE_CURRENT_SOURCE_DIR})
  if(_folder MATCHES "^\\.\\.")
    file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  zelu_include_root(${ARG_NAME} ${_folder})
  zelu_use_pch(${ARG_NAME})
  zelu_batch_sources(${ARG_NAME})
endfunction()

# One Qt Test executable registered with ctest.
#   zelu_add_test(NAME tst_json SOURCES tst_json.cpp LIBS zelu_common LABEL common)
function(zelu_add_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE zelu_options zelu_strict_warnings Qt6::Test ${ARG_LIBS})
  if(ZELU_PCH)
    target_precompile_headers(${ARG_NAME} REUSE_FROM zelu_test_pch)
    # A test's generated moc collection is nearly always empty (the test includes its own moc
    # file); reading the large precompiled header for it costs seconds for nothing.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${ARG_NAME} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_compile_definitions(${ARG_NAME} PRIVATE ${ZELU_TEST_DEFINITIONS}
    ZELU_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZELU_TOOLS_DIR="${PROJECT_BINARY_DIR}/tools"
    ZELU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  # Ten minutes: eight times the longest program's time on two idle cores, so that a machine
  # that other work keeps busy slows a program without failing it.
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZELUPOS_ASSETS_DIR=${PROJECT_SOURCE_DIR}/assets")
  # Once the folder has set the program's time (a few set more than the default above).
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _zelu_test_function_time ${ARG_NAME})")
endfunction()

# The one limit of a test program's time is ctest's TIMEOUT. Qt Test ends a single test function
# that runs past its own limit (five minutes unless QTEST_FUNCTION_TIMEOUT says otherwise) however
# much time ctest gives the program, and a busy machine that slows every program alike would fail
# a long function of a program that is well inside its time. Each function may take the whole.
function(_zelu_test_function_time test)
  get_test_property(${test} TIMEOUT _seconds)
  math(EXPR _ms "${_seconds} * 1000")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${_ms}")
endfunction()

# Every tst_*.cpp of the calling folder becomes one test executable of that name.
#   zelu_add_folder_tests(LABEL store LIBS zelu_store)
function(zelu_add_folder_tests)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${_tests})
    get_filename_component(name ${src} NAME_WE)
    zelu_add_test(NAME ${name} SOURCES ${src} LIBS ${ARG_LIBS} LABEL ${ARG_LABEL})
  endforeach()
endfunction()

# Every target below `dir`, its subfolders' too.
function(_zelu_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _zelu_targets_below(${_sub} _below)
    list(APPEND _targets ${_below})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Writes zelu-libraries.json in the build folder: for each static library of the project its
# archive, its source folder and the libraries it names in target_link_libraries(), and for each
# library that only bundles others (zelu_core_all) what it bundles. The dependency check
# (scripts/check-deps, the ctest test "dependencies") reads it to see that each library resolves
# against what it declares, whatever the link order of a program happens to be. Called once, after
# every folder has been added.
function(zelu_write_library_map)
  _zelu_targets_below(${PROJECT_SOURCE_DIR} _targets)
  set(_entries "")
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    get_target_property(_folder ${_target} SOURCE_DIR)
    if(_type STREQUAL "STATIC_LIBRARY")
      get_target_property(_links ${_target} LINK_LIBRARIES)
      set(_archive "$<TARGET_FILE:${_target}>")
    elseif(_type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_links ${_target} INTERFACE_LINK_LIBRARIES)
      set(_archive "")
    else()
      continue()
    endif()
    if(NOT _links)
      set(_links "")
    endif()
    set(_names "")
    foreach(_link ${_links})
      # Links added from another folder carry "::@(folder id)" markers around them.
      if(_link MATCHES "^::@" OR _link MATCHES "^\\$<")
        continue()
      endif()
      string(REGEX REPLACE "::@\\(.*\\)$" "" _link "${_link}")
      list(APPEND _names "\"${_link}\"")
    endforeach()
    list(JOIN _names ", " _names)
    list(APPEND _entries
      "  \"${_target}\": {\"archive\": \"${_archive}\", \"folder\": \"${_folder}\", \"links\": [${_names}]}")
  endforeach()
  list(JOIN _entries ",\n" _body)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/zelu-libraries.json CONTENT "{\n${_body}\n}\n")
endfunction()
