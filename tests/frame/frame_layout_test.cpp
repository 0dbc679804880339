// The main window's stored layout without widgets: band order, flags and
// placement on the screens.
#include "frame/frame_layout.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/temp_dir.h"

namespace {

using frame::BandSetting;

// Each test gets a fresh temporary directory for the registry file, so stored settings never carry
// over between tests.
class FrameLayoutTest : public ::testing::Test {
 protected:
  TempDir dir_;
  platform::Registry registry_{dir_.File("settings.reg")};
  platform::Profile profile_{registry_, "Software\\Kestrune\\Corvane"};

  // Writes the ID value for the band at one position, the key ReadBands reads.
  void StoreBand(int position, int id) {
    profile_.WriteProfileInt("General\\ControlBars\\Bar" + std::to_string(position), "ID", static_cast<uint32_t>(id));
  }
  static std::vector<int> Ids(const std::vector<BandSetting>& bands) {
    std::vector<int> ids;
    for (const auto& band : bands) ids.push_back(band.id);
    return ids;
  }
};

// With nothing stored, the four default bands come back in default order with their own styles.
TEST_F(FrameLayoutTest, FirstStartHasTheDefaultBandsWithTheirStyles) {
  const auto bands = frame::ReadBands(profile_);
  EXPECT_EQ(Ids(bands), (std::vector<int>{128, 155, 154, 129}));
  EXPECT_EQ(bands[0].style, 32u);
  EXPECT_EQ(bands[1].style, 34u);
  EXPECT_EQ(bands[2].style, 33u);
  EXPECT_EQ(bands[3].style, 33u);
}

// Positions 0 to 3 give 154, 154, 154 (position 2's default) and 129. Repeats are dropped, which
// leaves 154 and 129, and the missing 128 and 155 are appended in default order. Replacing
// position 0 with the unknown 4711 gives the same list.
TEST_F(FrameLayoutTest, RepeatedAndUnknownBandIdsAreSkippedAndTheMissingAppended) {
  StoreBand(0, 154);
  StoreBand(1, 154);
  StoreBand(2, 0);  // the default of position 2 is 154 again
  StoreBand(3, 129);
  EXPECT_EQ(Ids(frame::ReadBands(profile_)), (std::vector<int>{154, 129, 128, 155}));
  StoreBand(0, 4711);
  EXPECT_EQ(Ids(frame::ReadBands(profile_)), (std::vector<int>{154, 129, 128, 155}));
}

TEST_F(FrameLayoutTest, WrittenBandsReadBackInTheirOrder) {
  // The order differs from the default, so an equal read-back shows the order itself is stored.
  const std::vector<BandSetting> bands = {{129, 209, 33}, {128, 300, 32}, {155, 9, 34}, {154, 250, 32}};
  frame::WriteBands(profile_, bands);
  EXPECT_EQ(frame::ReadBands(profile_), bands);
}

// EncodeFlags keeps every bit of the previous value from 0x100 up and replaces the low byte with
// the flags. For example, 0x1FF with default flags becomes 0x100 | 0x42. DecodeFlags must return
// the three checked fields unchanged.
TEST(FrameFlags, BitsEightAndAboveSurviveARewrite) {
  struct Case {
    uint32_t previous;
    frame::FrameFlags flags;
    uint32_t written;
  } cases[] = {
      {0, {}, 0x42},
      {0x1FF, {}, 0x142},  // start minimised (0x100) kept, the window's own bits replaced
      {0xABCD0000, {true, true, true, frame::ListStyle::List}, 0xABCD0017},
      {0, {false, false, false, frame::ListStyle::LargeIcons}, 0x20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame::EncodeFlags(c.previous, c.flags), c.written) << std::hex << c.previous;
    const frame::FrameFlags back = frame::DecodeFlags(c.written);
    EXPECT_EQ(back.tree_hidden, c.flags.tree_hidden);
    EXPECT_EQ(back.multi_select, c.flags.multi_select);
    EXPECT_EQ(back.list_style, c.flags.list_style);
  }
}

TEST(FramePlacement, AStoredRectangleOffEveryScreenComesBack) {
  // Rectangles are left, top, right, bottom, and the second screen lies to the right of the first.
  const std::vector<frame::Rect> screens = {{0, 0, 1280, 800}, {1280, 0, 2560, 1024}};
  struct Case {
    const char* why;
    frame::Rect stored, placed;
  } cases[] = {
      {"on the first screen", {100, 100, 700, 500}, {100, 100, 700, 500}},
      {"on the second screen", {1500, 200, 2100, 600}, {1500, 200, 2100, 600}},
      {"a screen that is gone", {3000, 100, 3600, 500}, {80, 80, 1200, 720}},
      {"above every screen", {100, -900, 700, -500}, {80, 80, 1200, 720}},
      {"hanging off the bottom right", {900, 700, 1500, 1100}, {680, 400, 1280, 800}},
      {"larger than the screen", {-10, 5, 2000, 1500}, {0, 0, 1280, 800}},
      {"empty: the default", {0, 0, 0, 0}, {80, 80, 1200, 720}},
  };
  // The 600 by 400 window past 1280, 800 is moved back by 220 and 300 so that it ends at the
  // screen corner and keeps its size. One larger than the screen is cut to it. One on no screen,
  // or an empty one, gets 80, 80, 1200, 720.
  for (const Case& c : cases) EXPECT_EQ(frame::PlaceOnScreens(c.stored, screens), c.placed) << c.why;
  // A first start on a screen smaller than the default window fills it.
  EXPECT_EQ(frame::PlaceOnScreens({}, {{0, 0, 800, 480}}), (frame::Rect{0, 0, 800, 480}));
}

TEST(FramePlacement, SplitterWidthLeavesTheListVisible) {
  // Against 620, a width of 0 is kept because it hides the tree and 200 fits. 5000 and a negative
  // width both fall back to kDefaultSplitter.
  EXPECT_EQ(frame::ClampSplitter(0, 620), 0) << "0 hides the tree";
  EXPECT_EQ(frame::ClampSplitter(200, 620), 200);
  EXPECT_EQ(frame::ClampSplitter(5000, 620), frame::kDefaultSplitter);
  EXPECT_EQ(frame::ClampSplitter(-40, 620), frame::kDefaultSplitter);
}

TEST(FrameIcon, WorstStatusLevelChoosesTheWindowIcon) {
  // Level 3 gives 143, levels 2 and 4 share 144, level 1 gives 145 and level 0 gives 128. With
  // status icons off, level 3 also gives 128.
  EXPECT_EQ(frame::StatusIconId(0, true), 128);
  EXPECT_EQ(frame::StatusIconId(1, true), 145);
  EXPECT_EQ(frame::StatusIconId(2, true), 144);
  EXPECT_EQ(frame::StatusIconId(3, true), 143);
  EXPECT_EQ(frame::StatusIconId(4, true), 144);
  EXPECT_EQ(frame::StatusIconId(3, false), 128);
}

}  // namespace
