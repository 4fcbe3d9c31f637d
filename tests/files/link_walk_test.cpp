// Writing through symbolic links: a link is followed from the folder it stands in, as the kernel
// follows it, and its target is written while the link stays; but a link in a sticky folder that
// anyone can write is followed only when it is the user's own or the folder owner's, whatever the
// system's setting, so that another user cannot plant a link to the user's files in /tmp. Both
// writers (the whole file, and the file streamed as it is made) take the same road.
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/files/ReplaceFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOld(300, 0x5A);
const Bytes kNew(5000, 0xC3);

constexpr uid_t kOtherUser = 4242;
constexpr uid_t kFolderOwner = 4343;

enum class Owner { Me, Other, FolderOwner };

struct Link {
    const char* at;
    const char* to; // "@" at the start stands for the scene's folder, so the link is absolute
    Owner owner;
};

struct LinkCase {
    const char* name;
    std::vector<Link> links;
    const char* write; // the path written, in the scene
    const char* lands; // the file that then holds the new bytes; nullptr: the write is refused
    bool needsRoot;    // links or folders given to other users
    mode_t shared = 01777;
    bool secondName = false; // home/secret.txt has another hard link, so it is written in place
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

// dir/shared, a folder anyone can write (sticky unless the case says otherwise), owned by
// kFolderOwner when root can give it; dir/home/secret.txt, the user's private file.
class Scene {
public:
    explicit Scene(const LinkCase& c) {
        std::filesystem::create_directories(dir_.File("shared"));
        std::filesystem::create_directories(dir_.File("home/sub"));
        WriteBytes(dir_.File("home/secret.txt"), kOld);
        ::chmod(dir_.File("home/secret.txt").c_str(), 0600);
        if (c.secondName)
            std::filesystem::create_hard_link(dir_.File("home/secret.txt"),
                                              dir_.File("home/sub/same.txt"));
        if (root_)
            ::chown(dir_.File("shared").c_str(), kFolderOwner, kFolderOwner);
        ::chmod(dir_.File("shared").c_str(), c.shared);
        for (const Link& link : c.links) {
            std::string to = link.to;
            if (to[0] == '@')
                to = dir_.Path().string() + to.substr(1);
            std::filesystem::create_symlink(to, dir_.File(link.at));
            const uid_t owner = link.owner == Owner::Other         ? kOtherUser
                                : link.owner == Owner::FolderOwner ? kFolderOwner
                                                                   : ::geteuid();
            if (owner != ::geteuid())
                ::lchown(dir_.File(link.at).c_str(), owner, owner);
        }
    }
    bool Root() const { return root_; }
    std::string File(const std::string& name) const { return dir_.File(name); }

    // Every name in the scene, with a link's target or a file's bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> all;
        Take(dir_.Path(), all);
        return all;
    }

private:
    void Take(const std::filesystem::path& folder, std::map<std::string, std::string>& all) const {
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().lexically_relative(dir_.Path()).string();
            const auto type = std::filesystem::symlink_status(e.path()).type();
            if (type == std::filesystem::file_type::symlink) {
                all[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
            } else if (type == std::filesystem::file_type::directory) {
                all[name] = "folder";
                Take(e.path(), all);
            } else {
                const Bytes b = ReadBytes(e.path().string());
                all[name] = std::string(b.begin(), b.end());
            }
        }
    }

    TempDir dir_;
    bool root_ = ::geteuid() == 0;
};

std::string Write(const std::string& path, bool streamed) {
    try {
        if (!streamed) {
            ReplaceFile(path, kNew);
            return "";
        }
        ReplaceFileWriter writer(path, kNew.size());
        const ByteSpan whole[] = {kNew};
        writer.WriteAt(0, whole);
        writer.Commit(whole);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

class LinkWalk : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkWalk, FollowsOnlyTheLinksTheKernelRuleAllows) {
    const LinkCase& c = GetParam();
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        const Scene scene(c);
        if (c.needsRoot && !scene.Root())
            GTEST_SKIP() << "only root can give links and folders to other users";
        std::map<std::string, std::string> expected = scene.Snapshot();
        const std::string path = scene.File(c.write);

        const std::string outcome = Write(path, streamed);

        if (c.lands == nullptr) {
            EXPECT_EQ(outcome, "Cannot create file " + path);
        } else {
            EXPECT_EQ(outcome, "");
            expected[c.lands] = std::string(kNew.begin(), kNew.end());
            if (c.secondName)
                expected["home/sub/same.txt"] = expected[c.lands];
        }
        // Nothing else changed: every link stays as it was, nothing is left beside any file.
        EXPECT_EQ(scene.Snapshot(), expected);
        EXPECT_EQ(ReadBytes(scene.File("home/secret.txt")),
                  c.lands != nullptr && std::string(c.lands) == "home/secret.txt" ? kNew : kOld);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LinkWalk,
    ::testing::Values(
        LinkCase{"OtherUsersLinkInAStickyFolder",
                 {{"shared/out.bmp", "@/home/secret.txt", Owner::Other}},
                 "shared/out.bmp",
                 nullptr,
                 true},
        LinkCase{"OtherUsersRelativeLink",
                 {{"shared/out.bmp", "../home/secret.txt", Owner::Other}},
                 "shared/out.bmp",
                 nullptr,
                 true},
        LinkCase{"OtherUsersLinkToAFileWrittenInPlace",
                 {{"shared/out.bmp", "@/home/secret.txt", Owner::Other}},
                 "shared/out.bmp",
                 nullptr,
                 true,
                 01777,
                 true},
        LinkCase{"OtherUsersDanglingLink",
                 {{"shared/out.bmp", "@/home/made.bmp", Owner::Other}},
                 "shared/out.bmp",
                 nullptr,
                 true},
        LinkCase{"OtherUsersLinkFurtherAlongAChain",
                 {{"shared/out.bmp", "mid", Owner::Me},
                  {"shared/mid", "@/home/secret.txt", Owner::Other}},
                 "shared/out.bmp",
                 nullptr,
                 true},
        LinkCase{"OtherUsersLinkToAFolder",
                 {{"shared/home", "@/home", Owner::Other}},
                 "shared/home/secret.txt",
                 nullptr,
                 true},
        LinkCase{"OwnLinkInAStickyFolder",
                 {{"shared/out.bmp", "@/home/secret.txt", Owner::Me}},
                 "shared/out.bmp",
                 "home/secret.txt",
                 false},
        LinkCase{"OwnLinkToAFileWrittenInPlace",
                 {{"shared/out.bmp", "../home/secret.txt", Owner::Me}},
                 "shared/out.bmp",
                 "home/secret.txt",
                 false,
                 01777,
                 true},
        LinkCase{"FolderOwnersLink",
                 {{"shared/out.bmp", "@/home/secret.txt", Owner::FolderOwner}},
                 "shared/out.bmp",
                 "home/secret.txt",
                 true},
        LinkCase{"OtherUsersLinkInAFolderWithoutTheStickyBit",
                 {{"shared/out.bmp", "@/home/secret.txt", Owner::Other}},
                 "shared/out.bmp",
                 "home/secret.txt",
                 true,
                 0777},
        LinkCase{"OtherUsersLinkInAStickyFolderOthersCannotWrite",
                 {{"shared/out.bmp", "@/home/secret.txt", Owner::Other}},
                 "shared/out.bmp",
                 "home/secret.txt",
                 true,
                 01775},
        LinkCase{"OwnChainOfRelativeLinks",
                 {{"shared/out.bmp", "mid", Owner::Me},
                  {"shared/mid", "../home/sub/../secret.txt", Owner::Me}},
                 "shared/out.bmp",
                 "home/secret.txt",
                 false},
        LinkCase{"OwnLinkToAFolderWithDotsAfterIt",
                 {{"home/sub/up", "..", Owner::Me}},
                 "home/sub/up/./sub/../secret.txt",
                 "home/secret.txt",
                 false},
        LinkCase{"DotsWithoutLinks", {}, "home/sub/.././secret.txt", "home/secret.txt", false},
        LinkCase{"OwnDanglingLinkMakesItsTarget",
                 {{"home/new.bmp", "sub/made.bmp", Owner::Me}},
                 "home/new.bmp",
                 "home/sub/made.bmp",
                 false},
        LinkCase{"OwnDanglingLinkIntoNoFolder",
                 {{"home/new.bmp", "nowhere/made.bmp", Owner::Me}},
                 "home/new.bmp",
                 nullptr,
                 false},
        LinkCase{"LoopOfLinks",
                 {{"home/a.bmp", "b.bmp", Owner::Me}, {"home/b.bmp", "a.bmp", Owner::Me}},
                 "home/a.bmp",
                 nullptr,
                 false},
        LinkCase{
            "LinkToItsOwnFolder", {{"home/loop", ".", Owner::Me}}, "home/loop", nullptr, false},
        LinkCase{"PathThroughAFile", {}, "home/secret.txt/out.bmp", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// More links than the kernel follows on one path (40) are refused, as a loop is.
TEST(LinkWalk, AChainOfMoreThanFortyLinksIsRefused) {
    for (int chain : {40, 41}) {
        SCOPED_TRACE(chain);
        TempDir dir;
        for (int i = 0; i < chain; ++i)
            std::filesystem::create_symlink(i + 1 < chain ? "l" + std::to_string(i + 1) : "map.bmp",
                                            dir.File("l" + std::to_string(i)));
        const std::string outcome = Write(dir.File("l0"), false);
        if (chain == 40) {
            EXPECT_EQ(outcome, "");
            EXPECT_EQ(ReadBytes(dir.File("map.bmp")), kNew);
        } else {
            EXPECT_EQ(outcome, "Cannot create file " + dir.File("l0"));
            EXPECT_FALSE(std::filesystem::exists(dir.File("map.bmp")));
        }
    }
}

} // namespace
} // namespace tidemoor
