# Helpers shared by every folder's CMakeLists.

# Qt's moc runs by rules of our own, one a header that declares a Qt
# object, rather than by AUTOMOC: AUTOMOC hands moc the compiler's own
# include folders too, so moc reads every standard header that Qt's headers
# include, about twice the time of the same run given only the target's
# folders (the project's and Qt's). moc needs nothing of the standard
# headers: its output is the same byte for byte. The list of headers is read
# when CMake runs: a header that comes to declare a Qt object needs a CMake
# run before its source finds its moc output (until then the source's
# include of it fails).
set(PROJECT_MOC_MACROS "^[ \t]*Q_(OBJECT|GADGET|NAMESPACE)")
# What the compiler defines of itself, as moc must see it; rewritten only
# when it changes, so that a CMake run does not run every moc again.
set(PROJECT_MOC_PREDEFS ${CMAKE_BINARY_DIR}/moc_predefs.h)
function(project_moc_predefs)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER_PREDEFINES_COMMAND}
    OUTPUT_VARIABLE predefs RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER_PREDEFINES_COMMAND}: ${failed}")
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_MOC_PREDEFS} CONTENT "${predefs}" @ONLY)
endfunction()

# Runs moc on each of the headers that declares a Qt object: the output,
# moc_<name>.cpp, is for the header's source to include at its end (its
# code then compiles inside the source's unity batch, which has read the
# same headers already). A header's moc runs again when it or a header it
# reads changes (moc's dependency file).
function(project_moc name)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/moc/${name})
  set(definitions $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  set(includes $<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>>)
  set(outputs "")
  foreach(header ${ARGN})
    file(STRINGS ${header} declares REGEX "${PROJECT_MOC_MACROS}" LIMIT_COUNT 1)
    if(NOT declares)
      continue()
    endif()
    get_filename_component(base ${header} NAME_WE)
    set(output ${folder}/moc_${base}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND Qt6::moc "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
        "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
        --include ${PROJECT_MOC_PREDEFS} -o ${output} --output-dep-file ${header}
      DEPENDS ${header} ${PROJECT_MOC_PREDEFS}
      DEPFILE ${output}.d
      COMMENT "moc ${header}"
      COMMAND_EXPAND_LISTS VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  if(NOT outputs)
    return()
  endif()
  # A target of its own: rules of the library itself would wait for every
  # library it links, and so would its compiles.
  add_custom_target(${name}_moc DEPENDS ${outputs})
  add_dependencies(${name} ${name}_moc)
  target_include_directories(${name} PRIVATE ${folder})
endfunction()

# UNITY compiles a target's sources in batches of thirty-two, one
# translation unit each, which saves parsing the same headers again and
# compiling again the inline code they share (one batch of thirty-two costs
# a fifth less than two of sixteen): names at file scope of the folder's
# sources (anonymous namespaces, static functions) must then differ. A new
# source that clashes with another in its batch renames its helper or folds
# the twins into one shared piece; if a folder cannot keep that, it drops
# UNITY. zelkit's own folders keep batches of eight (its tests take the larger).
set(PROJECT_UNITY_BATCH_SIZE 32)
set(ZELKIT_UNITY_BATCH_SIZE 8)
function(project_unity_build name unity)
  # -DCMAKE_UNITY_BUILD=OFF builds every source on its own, which shows a
  # source that compiles only inside its batch.
  if(unity AND (NOT DEFINED CMAKE_UNITY_BUILD OR CMAKE_UNITY_BUILD))
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PROJECT_UNITY_BATCH_SIZE})
  endif()
endfunction()

# A static library of every .cpp in the calling folder (not its subfolders:
# a core/ subfolder is a library of its own). A source whose header declares
# a Qt object ends by including its moc output (project_moc).
function(project_folder_library name)
  cmake_parse_arguments(ARG "UNITY" "" "LINK;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  project_moc(${name} ${headers})
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  project_unity_build(${name} ${ARG_UNITY})
endfunction()

# A subsystem's widget-free library: the calling folder as a library that
# must never reach Qt Widgets, so that a core file including a widget header
# fails to build. project_check_core_libraries() checks the links once every
# target exists.
function(project_core_library name)
  project_folder_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY PROJECT_CORE_LIBRARIES ${name})
endfunction()

# Libraries that bring in widgets.
set(PROJECT_WIDGET_LIBRARIES Qt6::Widgets Qt6::PrintSupport Qt6::OpenGLWidgets)

function(project_find_widget_link target chain result)
  set(found "")
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${prop})
    if(NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(lib IN_LIST PROJECT_WIDGET_LIBRARIES)
        set(found "${chain} -> ${lib}")
      elseif(TARGET ${lib} AND NOT lib MATCHES "::")
        project_find_widget_link(${lib} "${chain} -> ${lib}" sub)
        if(sub)
          set(found "${sub}")
        endif()
      endif()
      if(found)
        break()
      endif()
    endforeach()
    if(found)
      break()
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

function(project_check_core_libraries)
  get_property(cores GLOBAL PROPERTY PROJECT_CORE_LIBRARIES)
  foreach(core ${cores})
    project_find_widget_link(${core} ${core} chain)
    if(chain)
      message(FATAL_ERROR "core library reaches widgets: ${chain}")
    endif()
  endforeach()
endfunction()

# Every test source sees the test framework's, the standard and (in the
# binaries linking Qt's test library) Qt's test headers, listed in
# tests/test_headers.h. They are read in each unity batch rather than
# precompiled: loading a precompiled header of Qt's test headers cost GCC
# about as much as reading them, and slowed a whole batch down by more than
# the header cost, besides the precompiling itself.
set(PROJECT_TEST_HEADERS ${CMAKE_SOURCE_DIR}/tests/test_headers.h)

# The stand-in makes each commit durable: the disk syncs it. A test of a
# data source tests behaviour, not the disk, so the tests that open data
# sources (DATA_SOURCES) make their temporary folders on the machine's
# memory file system, where a sync costs nothing, unless TMPDIR names
# another place. A power cut's outcome is modelled by its own tests,
# whatever a real sync costs.
set(PROJECT_MEMORY_FOLDER /dev/shm)
# The sample data source, built once a run by a CTest fixture of that name
# (tests/CMakeLists.txt) for the tests that open data sources to copy.
set(PROJECT_SAMPLE_FIXTURE sample_data_source)

# Adds a GoogleTest binary's tests to CTest a suite at a time: each suite
# runs in one process ("Suite.*"), since a process's start (the loader, the
# static records, an emulator's or a sanitizer's own start) costs far more
# than most tests, tens of times over under qemu or AddressSanitizer. The
# suites named in OWN_PROCESS need a fresh process for each test (they read
# state of the process that an earlier test leaves): each of their tests is
# a CTest test of its own ("Suite.Test"). FILTER limits the tests listed;
# PROPERTIES are every test's.
set(PROJECT_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsAdd.cmake)
function(project_suite_tests name)
  cmake_parse_arguments(ARG "" "FILTER" "OWN_PROCESS;PROPERTIES" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(filter "")
  if(ARG_FILTER)
    set(filter --gtest_filter=${ARG_FILTER})
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS ${base}_suites.cmake
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
      -D "TEST_EXECUTOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -D "TEST_FILTER=${filter}"
      -D "TEST_DISCOVERY_TIMEOUT=120"
      -D "OWN_PROCESS=${ARG_OWN_PROCESS}"
      -D "PROPERTIES=${ARG_PROPERTIES}"
      -D "CTEST_FILE=${base}_suites.cmake"
      -P ${PROJECT_SUITE_TESTS_SCRIPT}
    VERBATIM)
  file(WRITE ${base}_suites_include.cmake
    "if(EXISTS \"${base}_suites.cmake\")\n"
    "  include(\"${base}_suites.cmake\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_suites_include.cmake)
endfunction()

# One GoogleTest binary of every .cpp in the calling folder and below; each
# test case runs in a process of its own under CTest, or with SUITES each
# suite does (project_suite_tests; OWN_PROCESS names the suites that keep a
# process a test). DEPENDS names the programs the tests start, so that
# building the tests builds them too. A test header that declares a Qt
# object gets its moc output as a library's does (project_moc).
function(project_folder_tests name)
  cmake_parse_arguments(ARG "UNITY;DATA_SOURCES;SUITES" "" "LINK;DEPENDS;OWN_PROCESS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  project_moc(${name} ${headers})
  target_compile_options(${name} PRIVATE ${PROJECT_TEST_OPTIONS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest_main)
  project_unity_build(${name} ${ARG_UNITY})
  target_compile_options(${name} PRIVATE -include ${PROJECT_TEST_HEADERS})
  # GCC 12 at -O2 and -O3 reports overlapping copies inside libstdc++'s
  # string assignment (a known false positive of that compiler), which the
  # wider inlining of a unity batch brings out in the tests.
  if(ARG_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Wno-restrict>)
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  target_compile_definitions(${name} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TEST_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The discovery hands each property's value on as one word: a list of
  # variables in ENVIRONMENT would be cut apart, so the memory folder goes
  # by ENVIRONMENT_MODIFICATION.
  set(properties ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
  if(ARG_DATA_SOURCES AND IS_DIRECTORY ${PROJECT_MEMORY_FOLDER} AND NOT DEFINED ENV{TMPDIR})
    list(APPEND properties ENVIRONMENT_MODIFICATION TMPDIR=set:${PROJECT_MEMORY_FOLDER})
  endif()
  if(ARG_DATA_SOURCES)
    list(APPEND properties FIXTURES_REQUIRED ${PROJECT_SAMPLE_FIXTURE})
  endif()
  if(ARG_SUITES)
    project_suite_tests(${name} OWN_PROCESS ${ARG_OWN_PROCESS} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 120
      PROPERTIES ${properties})
  endif()
endfunction()

# Object libraries of the given sources compiled once at each level of
# PROJECT_CHECK_OPT_LEVELS (<name>_O2, <name>_Os ...), built only by the
# optimisation_level_check target. OPTIONS come before the level, LINK gives
# the usage requirements (includes, definitions) of what the sources use.
function(project_level_check name)
  cmake_parse_arguments(ARG "UNITY" "" "SOURCES;OPTIONS;INCLUDES;LINK;DEFINITIONS" ${ARGN})
  foreach(level ${PROJECT_CHECK_OPT_LEVELS})
    string(REPLACE "-" "_" suffix ${level})
    set(target ${name}${suffix})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${ARG_OPTIONS} ${level})
    target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    target_link_libraries(${target} PRIVATE ${ARG_LINK})
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    project_unity_build(${target} ${ARG_UNITY})
    set_property(GLOBAL APPEND PROPERTY PROJECT_LEVEL_CHECKS ${target})
  endforeach()
endfunction()
