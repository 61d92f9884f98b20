// A fresh emulated PC in a temporary folder for each test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "zem/bios.h"
#include "zem/dos.h"

// SetUp makes the folder and points ZEMPC at it, the helpers reach its files by host path, and
// TearDown resets process-wide state before deleting it.
class temp_pc : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    char t[] = "/tmp/zempc-test-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    root = t;
    setenv("ZEMPC", root.c_str(), 1);
    std::filesystem::create_directories(root + "/C");
    dos::clear_faults();
    // An earlier test may have left another directory current, so this confirms the fresh start.
    ASSERT_EQ(dos::getcwd(), "C:\\");
  }
  void TearDown() override {
    dos::clear_faults();
    // These settings outlive the folder, so a key that a test sets with set_config belongs in this
    // list.
    for (const char* k : {"DOS_VERSION", "DISK_FREE", "CLUSTER_SIZE", "PATH", "EXE", "COM", "FLOPPIES",
                          "LARGEST_FREE_BLOCK", "FAIL_WRITE", "DRIVE_D"})
      pc::set_config(k, nullptr);
    // Leaving first keeps the process out of a deleted directory.
    if (::chdir("/") != 0) ADD_FAILURE();
    std::filesystem::remove_all(root);
  }
  // Host files of the PC, by path under ZEMPC.
  void put(const std::string& rel, const std::string& content) {
    std::filesystem::path p = root + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string get(const std::string& rel) {
    // A missing file reads as an empty string; use there to tell them apart.
    std::ifstream in(root + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool there(const std::string& rel) { return std::filesystem::exists(root + "/" + rel); }
  void config(const std::string& lines) { put("PC.CFG", lines); }
};
