# The sources every test program's main() needs (TestMain.cpp and what it
# calls around each test), for the trees that do not build the whole
# support library (tests/tsan). A source TestMain.cpp comes to need goes
# here.
set(TV_TEST_MAIN_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/ProcessServices.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/TestSupport.cpp)
