# The sources that the web edition (web/CMakeLists.txt) takes from the native
# build, which has the tools and fonts: the code page 437 glyph table, and
# the title font drawn into pixels, since the web edition reads no font file
# and has no FreeType. scripts/web builds the target web_generated; the
# graphics text tests check the built-in fonts against the font file.
add_executable(titlefontgen tools/titlefontgen.cpp src/gtext/freetype_fonts.cpp
                            src/gtext/raster_font.cpp)
target_include_directories(titlefontgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(titlefontgen PRIVATE Freetype::Freetype)
add_custom_command(
  OUTPUT ${GEN_DIR}/title_font_rasters.cpp
  COMMAND titlefontgen ${CMAKE_BINARY_DIR}/tmsrb.fon ${GEN_DIR}/title_font_rasters.cpp
  DEPENDS titlefontgen ${CMAKE_BINARY_DIR}/tmsrb.fon
  COMMENT "Drawing the title font into pixels for the web edition")
add_custom_target(web_generated DEPENDS ${GEN_DIR}/cp437_glyphs.cpp
                                        ${GEN_DIR}/title_font_rasters.cpp)
