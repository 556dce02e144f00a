# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the application's actions (file commands, motor and tone panel, content view,
# connection report, status poller): pure rules as tables, and GUI tests through the real window
# and event loop against a simulated brick served in the test process. Included from this
# folder's CMakeLists.txt.
add_executable(app_rules_tests pure_rules_test.cpp)
target_link_libraries(app_rules_tests PRIVATE quarvelapp GTest::gtest_main)
target_compile_options(app_rules_tests PRIVATE ${QUARVEL_WARNINGS})
gtest_discover_tests(app_rules_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)

# GUI tests: the real window on Qt's offscreen platform, the real dispatcher and pollers, and a
# simulated brick served by a thread of the test process. All of them run the poller and the
# brick's server beside the UI thread, so all carry the "threads" label.
add_executable(app_actions_tests
  brick_chooser_test.cpp
  connection_flow_test.cpp
  content_view_test.cpp
  failure_boxes_test.cpp
  lost_brick_test.cpp
  window_use_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/cli/child_process.cpp
  file_commands_test.cpp
  motor_tone_test.cpp
  poller_concurrency_test.cpp
  sensors_programs_test.cpp
  transfer_progress_test.cpp
)
target_link_libraries(app_actions_tests PRIVATE quarvelapp quarvelui_testing nxtsim nxtlink nxtdriver
  quarvel_test_support GTest::gtest_main)
target_compile_options(app_actions_tests PRIVATE ${QUARVEL_WARNINGS})
target_include_directories(app_actions_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/cli)
target_compile_definitions(app_actions_tests PRIVATE NXT_SIM_PATH="$<TARGET_FILE:nxt-sim>")
add_dependencies(app_actions_tests nxt-sim)
gtest_discover_tests(app_actions_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS threads)

# The window with bricks on the driver's stand-in USB bus (rights refused, the interface released).
add_executable(app_usb_tests usb_window_test.cpp)
target_include_directories(app_usb_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver ${PROJECT_SOURCE_DIR}/driver)
target_link_libraries(app_usb_tests PRIVATE quarvelapp quarvelui_testing nxtsim nxtlink nxtdriver_test_support
  nxtdriver GTest::gtest_main)
target_compile_options(app_usb_tests PRIVATE ${QUARVEL_WARNINGS})
gtest_discover_tests(app_usb_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS threads)

# The README's pictures, made by hand (`app_docs_pictures docs`): not run by ctest.
add_executable(app_docs_pictures docs_pictures.cpp)
target_link_libraries(app_docs_pictures PRIVATE quarvelapp quarvelui_testing nxtsim nxtlink nxtdriver
  quarvel_test_support GTest::gtest)
target_compile_options(app_docs_pictures PRIVATE ${QUARVEL_WARNINGS})
