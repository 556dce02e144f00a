# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmarks of the application's actions, included from this folder's CMakeLists.txt:
#   build/bench/app/app_poller_refresh_bench      one connected poller pass at 0 and 1 ms per
#                                                 telegram, a refresh of a brick with 100 files
#   build/bench/app/app_close_during_pass_bench   close request to process end, a pass in flight
find_package(benchmark REQUIRED)
add_executable(app_poller_refresh_bench poller_refresh_bench.cpp)
target_link_libraries(app_poller_refresh_bench PRIVATE quarvelapp nxtsim nxtlink nxtdriver benchmark::benchmark)
target_compile_options(app_poller_refresh_bench PRIVATE ${QUARVEL_WARNINGS})

add_executable(app_close_during_pass_bench close_during_pass_bench.cpp)
target_link_libraries(app_close_during_pass_bench PRIVATE quarvelapp quarvelui_testing nxtsim nxtlink nxtdriver)
target_compile_options(app_close_during_pass_bench PRIVATE ${QUARVEL_WARNINGS})

# build/bench/app/app_download_window_bench [BYTES] [--screenshot FILE]: a Download over simulated
# Bluetooth with the window and poller running, streamed against replied telegrams.
add_executable(app_download_window_bench download_window_bench.cpp)
target_link_libraries(app_download_window_bench PRIVATE quarvelapp quarvelui_testing nxtsim nxtlink nxtdriver
  quarvel_x11probe quarvel_test_support)
target_compile_options(app_download_window_bench PRIVATE ${QUARVEL_WARNINGS})
