# The UI's two fonts cut down to the characters the game's texts use (scripts/font-subset), in
# `out_dir` under their own names, made by the target `target` (the characters kept are listed in
# <target>-codepoints.txt in the build folder). The page ships these; the
# desktop reads the system's whole fonts, and its tests check the cut against the game's texts.
function(ringhop_font_subset target out_dir)
  find_program(RINGHOP_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  # The characters come from every source file and the data files the game reads, so a new
  # text anywhere cuts the fonts again.
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.h")
  set(outputs "${out_dir}/DejaVuSans.ttf" "${out_dir}/DejaVuSans-Bold.ttf")
  add_custom_command(
    OUTPUT ${outputs} "${CMAKE_CURRENT_BINARY_DIR}/${target}-codepoints.txt"
    COMMAND "${RINGHOP_PYTHON3}" "${PROJECT_SOURCE_DIR}/scripts/font-subset" --source-dir "${PROJECT_SOURCE_DIR}"
            --out-dir "${out_dir}" --list "${CMAKE_CURRENT_BINARY_DIR}/${target}-codepoints.txt" "${RINGHOP_FONT_DIR}/DejaVuSans.ttf" "${RINGHOP_FONT_DIR}/DejaVuSans-Bold.ttf"
    DEPENDS "${PROJECT_SOURCE_DIR}/scripts/font-subset" "${RINGHOP_FONT_DIR}/DejaVuSans.ttf" "${RINGHOP_FONT_DIR}/DejaVuSans-Bold.ttf"
            "${PROJECT_SOURCE_DIR}/assets/levels.txt" "${PROJECT_SOURCE_DIR}/assets/remote-settings.json" ${texts}
    COMMENT "Cutting the UI's fonts to the characters the game draws"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
