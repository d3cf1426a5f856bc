/*
 * Checks the calls that keep the program's files private on POSIX: restrictNewFilesToUser changes
 * the process umask so new files and folders get owner-only bits, restrictFolderToUser strips
 * group and other bits from one existing folder, and chosenFilePermissions decides which bits a
 * file the user picks should get, depending on whether it lies inside the program's home. The
 * umask is process-wide, so each test that sets it saves the old mask first and puts it back
 * afterwards.
 */
#include "platform/private_files.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace korvane;
namespace fs = std::filesystem;

TEST(PrivateFiles, NewFilesAndFoldersAreTheUsersAlone)
{
    korvane::testing::TempDir dir;
    // Starting from a known mask of 022 makes the result depend only on restrictNewFilesToUser;
    // with 022 alone the folders would come out 0755 and the file 0644.
    const mode_t before = ::umask(022);
    restrictNewFilesToUser();
    fs::create_directories(dir.path() / "account" / "log");
    std::ofstream(dir.path() / "account" / "system.ini") << "[system]\n";
    ::umask(before);
    // owner_all is 0700, so neither folder keeps any group or other bit, and the file gets 0600.
    EXPECT_EQ(fs::status(dir.path() / "account").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir.path() / "account" / "log").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir.path() / "account" / "system.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PrivateFiles, AnExistingFolderIsClosedToOthersAndItsContentLeftAsItIs)
{
    korvane::testing::TempDir dir;
    const fs::path home = dir.path() / "home";
    fs::create_directories(home);
    // The folder starts open to group and others and carries the sticky bit, so the checks below
    // show that only the group and other bits are removed.
    fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec | fs::perms::sticky_bit);
    std::ofstream(home / "old.txt") << "x";
    fs::permissions(home / "old.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_TRUE(restrictFolderToUser(home));
    EXPECT_EQ(fs::status(home).permissions(), fs::perms::owner_all | fs::perms::sticky_bit);
    EXPECT_EQ(fs::status(home / "old.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // A path that does not exist and a path that is a regular file both give false.
    EXPECT_FALSE(restrictFolderToUser(dir.path() / "missing"));
    EXPECT_FALSE(restrictFolderToUser(home / "old.txt"));
}

TEST(PrivateFiles, AFileTheUserChoseOutsideTheProgramFolderGetsTheUsersUsualPermissions)
{
    korvane::testing::TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path documents = dir.path() / "documents";
    fs::create_directories(home / "data");
    fs::create_directories(documents);
    fs::create_directory_symlink(home / "data", documents / "link-into-home");
    // With a mask of 027, 0666 becomes 0666 & ~027 = 0640, which is the owner read/write plus
    // group read set expected below.
    const mode_t before = ::umask(027);
    restrictNewFilesToUser();
    restrictNewFilesToUser();  // a second call keeps the user's mask
    const auto usual = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    // userFilePermissions reports the mask that was in force before the restricting calls, not the
    // owner-only mask they set.
    EXPECT_EQ(userFilePermissions(), usual);
    EXPECT_EQ(chosenFilePermissions(documents / "rules.txt", home), usual);
    EXPECT_EQ(chosenFilePermissions(dir.path() / "home2" / "rules.txt", home), usual);  // only the name starts alike
    // nullopt is returned for a file directly in the home and for one in a subfolder of it.
    EXPECT_EQ(chosenFilePermissions(home / "rules.txt", home), std::nullopt);
    EXPECT_EQ(chosenFilePermissions(home / "data" / "rules.txt", home), std::nullopt);
    // A symlink that leads into the home counts as inside, so the check goes by where the path
    // resolves to and not by its text.
    EXPECT_EQ(chosenFilePermissions(documents / "link-into-home" / "rules.txt", home), std::nullopt);
    ::umask(before);
}
