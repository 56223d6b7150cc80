# The Python module `morva` (src/python/), over the same core library the
# program links, built when Debian's pybind11 is found; its tests run the
# module from the build tree with Debian's Python and pytest.
option(MORVA_PYTHON "Build the Python module morva (when pybind11 is found)" ON)
# An interpreter loads no module built for ThreadSanitizer or libFuzzer.
if(MORVA_TSAN OR MORVA_FUZZ)
  set(MORVA_PYTHON OFF)
endif()
if(MORVA_PYTHON)
  # Debian's Python, whose pybind11, numpy and pytest the module is built and
  # tested with, before any other python3 on the PATH.
  if(NOT DEFINED PYTHON_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(PYTHON_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
  endif()
  find_package(pybind11 CONFIG QUIET)
  if(NOT pybind11_FOUND)
    message(STATUS "pybind11 not found: the Python module is not built")
    set(MORVA_PYTHON OFF)
  endif()
endif()

if(MORVA_PYTHON)
  list(TRANSFORM MORVA_PYTHON_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/)
  pybind11_add_module(morva_python MODULE NO_EXTRAS ${MORVA_PYTHON_SOURCES})
  set_target_properties(
    morva_python PROPERTIES OUTPUT_NAME morva LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python
                            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(morva_python PRIVATE morva_core)
  # Where `cmake --install` puts it: Debian's folder for packaged modules
  # under /usr, the interpreter's own site folder under any other prefix.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(python_default_dir lib/python3/dist-packages)
  else()
    set(python_default_dir
        lib/python${PYTHON_VERSION_MAJOR}.${PYTHON_VERSION_MINOR}/dist-packages)
  endif()
  set(MORVA_PYTHON_INSTALL_DIR ${python_default_dir}
      CACHE STRING "The folder under the prefix where the Python module is installed")
  install(TARGETS morva_python LIBRARY DESTINATION ${MORVA_PYTHON_INSTALL_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT python)
endif()

# The module's tests (tests/python/), one ctest test a file; under the
# sanitizers the interpreter is not instrumented, so their libraries are
# loaded first.
if(MORVA_PYTHON AND MORVA_TESTS)
  set(python_test_env PYTHONPATH=${CMAKE_BINARY_DIR}/python MORVA_EXE=$<TARGET_FILE:morva>
                      PYTHONDONTWRITEBYTECODE=1)
  if(MORVA_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan_library OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan_library OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The interpreter keeps its objects until it ends: leaks are not looked for.
    list(APPEND python_test_env "LD_PRELOAD=${asan_library}:${ubsan_library}"
         ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
  endif()
  foreach(name test_analyze test_analyze_arrays test_commands test_noise test_plots)
    add_test(NAME Python.${name}
             COMMAND ${PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider
                     ${CMAKE_SOURCE_DIR}/tests/python/${name}.py
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(Python.${name} PROPERTIES ENVIRONMENT "${python_test_env}")
  endforeach()
endif()

if(NOT MORVA_PYTHON)
  # The name scripts/run builds, standing for nothing here.
  add_custom_target(morva_python COMMENT "The Python module is not built (no pybind11)")
endif()
