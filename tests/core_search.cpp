// The walk of a drive for one file per size class.
#include "core/search.h"
#include "fakes/fakefilesystem.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <utility>

namespace kalderyn::core {
namespace {

using fakes::FakeFileSystem;

constexpr std::uint64_t Ko = 1024;

// Keeps the callbacks in the order they come, so the tests can compare the path of the walk and
// not just what it found.
struct RecordingSearch : SearchListener {
    void folderEntered(const std::string& folder) override { folders.push_back(folder); }
    void fileTaken(int sizeClass, const std::string& path) override { taken.emplace_back(sizeClass, path); }
    std::vector<std::string> folders;
    std::vector<std::pair<int, std::string>> taken;
};

using Taken = std::vector<std::pair<int, std::string>>;

class SearchTest : public ::testing::Test {
protected:
    FakeFileSystem fs;
    // Declared after fs because members are built in that order and the search is given fs. Its
    // FoundMask carries over between searchfiles calls within one test.
    FileSearch search{fs};
    RecordingSearch listener;
};

// Sizes are cut to whole Ko before comparing, so 500 Ko and 1023 bytes still counts as 500 and is
// class 1, while 501 Ko starts class 2. Class 0 means no class, both below 200 Ko and above 20480
// Ko.
TEST(SizeClass, InclusiveBoundariesInWholeKo)
{
    struct Case {
        std::uint64_t size;
        int expected;
    } const cases[] = {
        {0, 0},         {200 * Ko - 1, 0},      {200 * Ko, 1},   {500 * Ko + 1023, 1},
        {501 * Ko, 2},  {1024 * Ko + 1023, 2},  {1025 * Ko, 3},  {5120 * Ko + 1023, 3},
        {5121 * Ko, 4}, {20480 * Ko + 1023, 4}, {20481 * Ko, 0}, {5'000'000'000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(SizeClass(c.size), c.expected);
    }
}

// A folder is walked when the listing reaches it, before the entries after it. So /cd/a/deep/one
// fills class 1, and /cd/one-later, of the same class, is passed over.
TEST_F(SearchTest, DepthFirstAndTheFirstListedFileWins)
{
    fs.addFile("/cd/a/deep/one", 300 * Ko); // class 1, listed before the root's
    fs.addFile("/cd/a/two", 600 * Ko);
    fs.addFile("/cd/two-later", 700 * Ko);
    fs.addFile("/cd/one-later", 400 * Ko);
    fs.addFile("/cd/small", 10 * Ko);
    fs.addFile("/cd/b/three", 2000 * Ko);

    search.searchfiles("/cd/*.*", listener);

    EXPECT_EQ(listener.taken, (Taken{{1, "/cd/a/deep/one"}, {2, "/cd/a/two"}, {3, "/cd/b/three"}}));
    EXPECT_EQ(listener.folders, (std::vector<std::string>{"/cd/a", "/cd/a/deep", "/cd/b"}));
    // Class n sets bit n - 1, so classes 1, 2 and 3 give 1 + 2 + 4 = 7.
    EXPECT_EQ(search.FoundMask, 7);
}

// A read-only, archive or reparse flag beside faDirectory keeps a folder from being announced or
// listed, so the file inside stays unseen although its class is still open.
TEST_F(SearchTest, OnlyPlainFoldersAreEntered)
{
    fs.addDir("/cd/ro", faDirectory | faReadOnly);
    fs.addFile("/cd/ro/one", 300 * Ko);
    fs.addDir("/cd/mounted", faDirectory | faReparsePoint);
    fs.addFile("/cd/mounted/two", 600 * Ko);
    fs.addDir("/cd/arch", faDirectory | faArchive);
    fs.addFile("/cd/arch/three", 2000 * Ko);
    fs.addDir("/cd/plain");
    fs.addFile("/cd/plain/four", 6000 * Ko);

    search.searchfiles("/cd/*.*", listener);

    EXPECT_EQ(listener.folders, (std::vector<std::string>{"/cd/plain"}));
    EXPECT_EQ(listener.taken, (Taken{{4, "/cd/plain/four"}}));
    EXPECT_EQ(fs.listed, (std::vector<std::string>{"/cd/*.*", "/cd/plain/*.*"}));
}

// Files follow other rules than folders: read-only and archive, which each bar a folder, do not
// bar /three.
TEST_F(SearchTest, HiddenSystemAndLinkedFilesAreNotTaken)
{
    fs.addFile("/.one", 300 * Ko, 0, faHidden | faArchive);
    fs.addFile("/two", 600 * Ko, 0, faSysFile);
    fs.addFile("/four-link", 6000 * Ko, 0, faReparsePoint); // a link to a file, maybe on another volume
    fs.addFile("/three", 2000 * Ko, 0, faReadOnly | faArchive);

    search.searchfiles("/*.*", listener); // a root: paths joined without a doubled separator

    EXPECT_EQ(listener.taken, (Taken{{3, "/three"}}));
    EXPECT_EQ(search.FoundMask, 4);
}

TEST_F(SearchTest, AllClassesFoundListsNothingMore)
{
    fs.addFile("/cd/x", 300 * Ko);
    search.FoundMask = AllClassesFound;
    search.searchfiles("/cd/*.*", listener);
    EXPECT_EQ(fs.listCalls, 0);
    EXPECT_TRUE(listener.taken.empty());

    // Once the last class is taken, later folders are announced but no longer listed.
    fs.addFile("/d/one", 300 * Ko);
    fs.addFile("/d/two", 600 * Ko);
    fs.addFile("/d/three", 2000 * Ko);
    fs.addFile("/d/four", 6000 * Ko);
    fs.addFile("/d/after/more", 300 * Ko);
    // The search starts from the mask it finds, so without this reset the second walk would list
    // nothing either.
    search.FoundMask = 0;
    search.searchfiles("/d/*.*", listener);
    EXPECT_EQ(search.FoundMask, AllClassesFound);
    EXPECT_EQ(listener.taken.size(), 4u);
    EXPECT_EQ(fs.listed, (std::vector<std::string>{"/d/*.*"}));
}

TEST_F(SearchTest, AFolderListingNothingLeavesTheMaskAlone)
{
    search.FoundMask = 2;
    search.searchfiles("/nowhere/*.*", listener);
    EXPECT_EQ(search.FoundMask, 2);
    EXPECT_TRUE(listener.taken.empty());
}

// A stop request is seen before the next folder is entered or listed: the walk
// returns with what it has taken.
TEST_F(SearchTest, AStopRequestEndsTheWalkAtTheNextFolder)
{
    fs.addFile("/cd/one", 300 * Ko);
    fs.addFile("/cd/a/two", 600 * Ko);
    fs.addFile("/cd/b/three", 2048 * Ko);
    std::stop_source stop;
    search.setStopToken(stop.get_token());
    // Asks for the stop inside the callback, which falls between announcing /cd/a and listing it.
    // The base call still records the folder.
    struct StopOnFolder : RecordingSearch {
        std::stop_source* stop = nullptr;
        void folderEntered(const std::string& folder) override
        {
            RecordingSearch::folderEntered(folder);
            stop->request_stop();
        }
    } stopping;
    // folderEntered goes through this pointer, null until now, so it must be set before the walk
    // starts.
    stopping.stop = &stop;
    search.searchfiles("/cd/*.*", stopping);
    EXPECT_EQ(stopping.folders, std::vector<std::string>{"/cd/a"});
    EXPECT_EQ(fs.listed, std::vector<std::string>{"/cd/*.*"}) << "the folder entered is not listed";
    // Only /cd/one, listed before /cd/a, was taken; two and three lie in folders that were not
    // listed.
    EXPECT_EQ(search.FoundMask, 1);
}

} // namespace
} // namespace kalderyn::core
