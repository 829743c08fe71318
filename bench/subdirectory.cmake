# Included from the top-level CMakeLists.txt (OPTIONAL, so a tree without
# bench/ configures the same), after the tests so that their support library
# exists.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/bench)
