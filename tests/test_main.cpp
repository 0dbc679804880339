// Every test binary starts here. It gives the tests the paths of this build and
// Qt's offscreen platform unless the environment already names them, so a test
// binary run straight from the shell behaves as it does under ctest.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("CORVANE_SOURCE_DIR", CORVANE_TEST_SOURCE_DIR, 0);
  ::setenv("CORVANE_BIN_DIR", CORVANE_TEST_BIN_DIR, 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
