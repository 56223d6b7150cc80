# Writes the build's commit into OUT (a C++ file), rewriting it only when it
# changes, so that a build without changes rebuilds nothing.
# Called at every build with -DSOURCE_DIR=... -DOUT=...
find_package(Git QUIET)
set(commit "unknown")
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} describe --always --dirty --abbrev=12 --exclude=*
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE described
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status
    ERROR_QUIET)
  if(status EQUAL 0 AND described)
    set(commit ${described})
  endif()
endif()
set(text "// Made at build time from the project's git commit.\n")
string(APPEND text "#include \"cli/build_info.h\"\n\n")
string(APPEND text "namespace morva {\n\n")
string(APPEND text "const char* const kBuildCommit = \"${commit}\";\n\n")
string(APPEND text "}  // namespace morva\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
