// The documents a user and a contributor read: the batch tool's man page names every option its
// --help lists, the README stays short and points to the rest, and no link between the
// documents leads nowhere.
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

const std::filesystem::path kSource = TIDEMOOR_SOURCE_DIR;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A man page's text as it reads: roff's escaped hyphen is a hyphen.
std::string ManText(const std::string& page) {
    return std::regex_replace(ReadText(kSource / "packaging" / page), std::regex(R"(\\-)"), "-");
}

std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

TEST(Documents, TheManPageNamesEveryOptionAndCommandTheHelpLists) {
    TempDir dir;
    const Outcome help = RunTool(dir, {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::set<std::string> options = OptionsIn(help.out);
    ASSERT_GE(options.size(), 12u) << help.out; // the steps, --format, --strict, inspect's three
    const std::string man = ManText("tidemoor-map.1");
    for (const std::string& option : options) {
        // Set as an option (bold), not only mentioned in passing.
        const std::regex asOption("\\.(B|BI|BR|RB) +(\\[ )?" + option + "\\b");
        EXPECT_TRUE(std::regex_search(man, asOption)) << option << " is not described";
    }
    for (const char* command : {"convert", "inspect"})
        EXPECT_NE(man.find(std::string(".B tidemoor-map ") + command), std::string::npos)
            << command;
}

struct Link {
    std::string file;   // empty: the same document
    std::string anchor; // without its '#'; empty: none
};

// Relative links of a Markdown document.
std::vector<Link> LinksOf(const std::string& text) {
    std::vector<Link> links;
    const std::regex link(R"(\]\(([^)#\s]*)(#([^)\s]*))?\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link);
         it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1].str();
        if (target.find("://") == std::string::npos)
            links.push_back({target, (*it)[3].str()});
    }
    return links;
}

// The anchors of a Markdown document's headings, as the hosting sites make them: lower case,
// spaces to hyphens, other punctuation dropped.
std::set<std::string> AnchorsOf(const std::string& text) {
    std::set<std::string> anchors;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('#', 0) != 0)
            continue;
        const std::size_t start = line.find_first_not_of('#');
        std::string anchor;
        for (const char c : line.substr(start == std::string::npos ? line.size() : start + 1)) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                anchor += char(std::tolower(static_cast<unsigned char>(c)));
            else if (c == ' ')
                anchor += '-';
            else if (static_cast<unsigned char>(c) >= 0x80)
                anchor += c; // letters beyond ASCII stay as they are
        }
        anchors.insert(anchor);
    }
    return anchors;
}

const char* const kDocuments[] = {"README.md",     "ARCHITECTURE.md",    "CONTRIBUTING.md",
                                  "BENCHMARKS.md", "docs/user-guide.md", "docs/file-formats.md"};

TEST(Documents, EveryLinkBetweenTheDocumentsLeadsToAFileAndAHeading) {
    for (const char* name : kDocuments) {
        const std::filesystem::path doc = kSource / name;
        ASSERT_TRUE(std::filesystem::is_regular_file(doc)) << name;
        for (const Link& link : LinksOf(ReadText(doc))) {
            const std::filesystem::path target =
                link.file.empty() ? doc : doc.parent_path() / link.file;
            EXPECT_TRUE(std::filesystem::exists(target)) << name << " links to " << link.file;
            if (!link.anchor.empty() && target.extension() == ".md") {
                EXPECT_TRUE(AnchorsOf(ReadText(target)).contains(link.anchor))
                    << name << " links to " << link.file << "#" << link.anchor;
            }
        }
    }
}

TEST(Documents, TheReadmeIsShortAndPointsToTheRest) {
    const std::string readme = ReadText(kSource / "README.md");
    std::istringstream lines(readme);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        ++count;
    EXPECT_LE(count, 200);
    const std::vector<Link> links = LinksOf(readme);
    for (const std::string wanted :
         {"docs/user-guide.md", "docs/file-formats.md", "ARCHITECTURE.md", "CONTRIBUTING.md",
          "BENCHMARKS.md", "packaging/tidemoor-map.1", "packaging/tidemoor.1"})
        EXPECT_TRUE(std::any_of(links.begin(), links.end(), [&](const Link& link) {
            return link.file == wanted;
        })) << wanted;
}

} // namespace
} // namespace tidemoor
