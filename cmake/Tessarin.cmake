# tessarin_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [WINDOW])
# Registers one Qt Test program with CTest. Every test runs offscreen with a pinned
# time zone; tests that show windows carry the label "window", the others "engine".
function(tessarin_add_test)
  cmake_parse_arguments(T "WINDOW" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test tessarin::testsupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(T_WINDOW)
    set(label window)
  else()
    set(label engine)
  endif()
  # Each test program gets its own runtime folder; the locks live in each test's program folder.
  set(run_dir ${CMAKE_BINARY_DIR}/test-run/${T_NAME})
  file(MAKE_DIRECTORY ${run_dir})
  # A runtime folder must be private to its user, or Qt warns on every start.
  file(CHMOD ${run_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${label}
    TIMEOUT 600
    ENVIRONMENT "XDG_RUNTIME_DIR=${run_dir};QT_QPA_PLATFORM=offscreen;TZ=Asia/Shanghai;LC_ALL=C.UTF-8;TESSARIN_STAGE_DIR=${TESSARIN_STAGE_DIR};TESSARIN_TOOL=$<TARGET_FILE:tessarin-tool>")
endfunction()

# tessarin_add_library(<folder-name> SOURCES <files...> PUBLIC_LIBS <...> PRIVATE_LIBS <...>)
# One library target per src/ folder, with the alias tessarin::<folder-name>.
function(tessarin_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(tessarin_${name} STATIC ${L_SOURCES})
  add_library(tessarin::${name} ALIAS tessarin_${name})
  target_include_directories(tessarin_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(tessarin_${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# tessarin_add_windows_library(<subsystem> SOURCES <files...> PUBLIC_LIBS <...> PRIVATE_LIBS <...>)
# The windows of a subsystem live in src/<subsystem>/windows/ as the library
# tessarin::<subsystem>_windows, which links Widgets; the engine library of the subsystem
# links Qt Core (and Gui) only. src/<subsystem>/CMakeLists.txt adds the folder with
# add_subdirectory(windows); headers are included as "<subsystem>/windows/<Name>.h".
function(tessarin_add_windows_library subsystem)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(name ${subsystem}_windows)
  add_library(tessarin_${name} STATIC ${L_SOURCES})
  add_library(tessarin::${name} ALIAS tessarin_${name})
  target_include_directories(tessarin_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/../..)
  target_link_libraries(tessarin_${name} PUBLIC tessarin::${subsystem} tessarin::ui Qt6::Widgets ${L_PUBLIC_LIBS}
    PRIVATE ${L_PRIVATE_LIBS})
endfunction()
