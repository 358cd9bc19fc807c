# Run by frontend/CMakeLists.txt.

file(REMOVE_RECURSE "${PAGE_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${PAGE_DIR}" PATTERN CMakeLists.txt EXCLUDE PATTERN styles EXCLUDE)
file(COPY "${SETTINGS}" DESTINATION "${PAGE_DIR}/modules")

file(GLOB styles "${SOURCE_DIR}/styles/*.css")
foreach(style IN LISTS styles)
    file(READ "${style}" rules)
    file(APPEND "${PAGE_DIR}/platform.css" "${rules}\n")
endforeach()
