# The program's source files, named one by one (relative to src/), for the
# native build (CMakeLists.txt) and the web edition (web/CMakeLists.txt).
# A new file goes into one of these lists; the source tree check
# (tools/check_source_lists.sh) fails while a file is in none.

# The core that the native program and the web edition both build: the
# screens, the design engine, the plots, files, screen dump and graphics
# text, and the platform's screen memory.
set(MORVA_SHARED_SOURCES
    app/dispatcher.cpp
    app/error_screen.cpp
    app/loop_type_menu.cpp
    app/selection_method_menu.cpp
    app/start_up.cpp
    app/title_screen.cpp
    design/analysis.cpp
    design/captions.cpp
    design/display_units.cpp
    design/figures.cpp
    design/lane_math.cpp
    design/number_format.cpp
    design/standard_series.cpp
    design/synthesis.cpp
    design/typed_values.cpp
    design/warnings.cpp
    dump/raster_encoders.cpp
    dump/screen_dump.cpp
    files/config_files.cpp
    files/design_file.cpp
    files/documentation.cpp
    files/file_names.cpp
    files/number_fields.cpp
    gtext/graphics_text.cpp
    gtext/raster_font.cpp
    platform/control_bytes.cpp
    platform/cp437_utf8.cpp
    platform/date_time.cpp
    platform/file_listing.cpp
    platform/graphics_screen.cpp
    platform/home_folder.cpp
    platform/live_screen.cpp
    platform/picture_layout.cpp
    platform/printer.cpp
    platform/replace_file.cpp
    platform/run_error.cpp
    platform/system_calls.cpp
    platform/text_screen.cpp
    platform/video.cpp
    plots/acquisition.cpp
    plots/bode_drawing.cpp
    plots/design_runs.cpp
    plots/hyperbolic.cpp
    plots/response_model.cpp
    plots/step_drawing.cpp
    plots/sweep_vectors.cpp
    plots/sweep_vectors_avx2.cpp
    program/delay.cpp
    program/showing.cpp
    screens/acquisition_screen.cpp
    screens/bode_plot.cpp
    screens/change_values.cpp
    screens/circuit_description.cpp
    screens/design_chain.cpp
    screens/design_file_listing.cpp
    screens/design_warning.cpp
    screens/help.cpp
    screens/load_design_file.cpp
    screens/new_design_entry.cpp
    screens/number_field.cpp
    screens/old_design_entry.cpp
    screens/option_menu.cpp
    screens/print_job.cpp
    screens/save_design_file.cpp
    screens/screen_kit.cpp
    screens/select_detector.cpp
    screens/select_r2.cpp
    screens/show_components.cpp
    screens/show_results.cpp
    screens/small_menus.cpp
    screens/step_response.cpp)

# The rest of the native core: the batch commands and their command line,
# headless sessions and snapshots, the batch backend, PNG pictures, font
# files read through FreeType, the module loader of the window, the
# threaded tolerance spread, and the phase noise and jitter.
set(MORVA_NATIVE_SOURCES
    app/options.cpp
    cli/acquire_command.cpp
    cli/analyze_command.cpp
    cli/batch_command.cpp
    cli/command_line.cpp
    cli/dump_command.cpp
    cli/engine_errors.cpp
    cli/engine_options.cpp
    cli/engine_output.cpp
    cli/jitter_command.cpp
    cli/noise_command.cpp
    cli/noise_words.cpp
    cli/plot_command.cpp
    cli/plot_drawing.cpp
    cli/plot_output.cpp
    cli/plot_tables.cpp
    cli/report_command.cpp
    cli/tolerance_command.cpp
    design/loop_noise.cpp
    design/phase_noise.cpp
    dump/screen_picture.cpp
    files/noise_profile_file.cpp
    gtext/freetype_fonts.cpp
    platform/batch/batch_backend.cpp
    platform/png_writer.cpp
    platform/script/script.cpp
    platform/script/script_backend.cpp
    platform/snapshot.cpp
    platform/window_module.cpp
    platform/worker_pool.cpp
    plots/draw_stream.cpp
    plots/noise_drawing.cpp
    plots/noise_optimum.cpp
    plots/spread_jitter.cpp
    plots/tolerance_spread.cpp)

# The native program's entry.
set(MORVA_MAIN_SOURCES main.cpp)

# The window module: the only files that include SDL's headers.
set(MORVA_SDL_SOURCES platform/sdl/sdl_backend.cpp platform/sdl/sdl_keys.cpp)

# The web edition's own: its entry, the page with its key mapping, and the
# built-in title font.
set(MORVA_WEB_SOURCES main_web.cpp platform/web/browser_keys.cpp platform/web/web_page.cpp
                      gtext/built_in_fonts.cpp)

# The Python module over the native core (cmake/python_module.cmake).
set(MORVA_PYTHON_SOURCES
    python/analyze_binding.cpp
    python/batch_words.cpp
    python/commands_binding.cpp
    python/docstrings.cpp
    python/module.cpp
    python/module_support.cpp
    python/noise_binding.cpp
    python/plots_binding.cpp)
