# The network board under load: the real birzha-board program and up to 1,000 live viewers on loopback,
# each following the stream with the board library's follower.
find_package(Qt6 REQUIRED COMPONENTS Network WebSockets)
add_executable(bench_board ${CMAKE_CURRENT_LIST_DIR}/bench_board.cpp)
target_link_libraries(bench_board PRIVATE birzha_board Qt6::Network Qt6::WebSockets)
target_compile_definitions(bench_board PRIVATE BIRZHA_BOARD="$<TARGET_FILE:birzha-board>")
add_dependencies(bench_board birzha-board)
