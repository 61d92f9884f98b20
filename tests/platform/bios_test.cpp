/*
 * Checks the machine figures that the bios functions report for an emulated PC in a temporary
 * folder. Each test changes the PC's folders, its configuration or the test clock and then reads
 * the figure again, so the order of the steps within a test matters.
 */
#include "temp_pc.h"

namespace {

using bios_figures = temp_pc;

TEST_F(bios_figures, diskette_count_follows_the_drive_folders) {
  // Bit 0 says that diskette drives exist and bits 6 and 7 hold their number minus one, so one
  // drive reads 0x01 and two read 0x41.
  EXPECT_EQ(bios::equipment_word() & 0xC1, 0);
  std::filesystem::create_directories(root + "/A");
  EXPECT_EQ(bios::equipment_word() & 0xC1, 0x01);
  std::filesystem::create_directories(root + "/B");
  EXPECT_EQ(bios::equipment_word() & 0xC1, 0x41);
  pc::set_config("FLOPPIES", "0");
  EXPECT_EQ(bios::equipment_word() & 0xC1, 0);
}

TEST_F(bios_figures, video_mode_is_configured_and_outlives_the_program) {
  EXPECT_EQ(bios::get_video_mode(), 3);
  config("VIDEO_MODE=7\n");
  EXPECT_EQ(bios::get_video_mode(), 7);
  bios::set_video_mode(2);
  EXPECT_EQ(bios::get_video_mode(), 2);
  EXPECT_EQ(get("VIDEO.STA"), "2\n");
  // A FIFO in its place is not waited on.
  std::filesystem::remove(root + "/VIDEO.STA");
  ASSERT_EQ(::mkfifo((root + "/VIDEO.STA").c_str(), 0600), 0);
  EXPECT_EQ(bios::get_video_mode(), 7);
}

uint32_t fixed_clock() { return 1234; }

TEST_F(bios_figures, clock_and_memory_figures) {
  uint32_t a = bios::ticks();
  EXPECT_LT(a, 0x1800B0u);
  bios::set_test_clock(fixed_clock);
  EXPECT_EQ(bios::ticks(), 1234u);
  bios::set_test_clock(nullptr);
  // The configured clock reaches every program of the PC: moved, and sped up.
  uint32_t now = bios::ticks();
  config("CLOCK_OFFSET=1000\n");
  uint32_t moved = bios::ticks();
  // Ticks wrap at midnight. Adding a day's 0x1800B0 before subtracting keeps the unsigned
  // difference from going below zero.
  EXPECT_LE((moved + 0x1800B0u - now) % 0x1800B0u - 1000, 2u);
  config("CLOCK_OFFSET=-" + std::to_string(now + 5) + "\n");  // across midnight
  EXPECT_GE(bios::ticks(), 0x1800B0u - 1000);
  config("CLOCK_RATE=1000\n");
  uint32_t fast = bios::ticks();
  ::usleep(20000);  // 0.02 s are 364 ticks at that rate
  EXPECT_GE((bios::ticks() + 0x1800B0u - fast) % 0x1800B0u, 300u);
  EXPECT_EQ(bios::largest_free_block(), 573440u);
  pc::set_config("LARGEST_FREE_BLOCK", "1000");
  EXPECT_EQ(bios::largest_free_block(), 1000u);
  EXPECT_GT(bios::free_memory(), 0u);
}

}  // namespace
