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
    std::string text = ReadText(kSource / "packaging" / page);
    for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos; ++at)
        text.erase(at, 1);
    return text;
}

bool OptionLetter(char c) {
    return (c >= 'a' && c <= 'z') || c == '-';
}

// The long options a text names: "--" and a lower-case word, hyphens allowed.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    for (std::size_t at = 0; (at = text.find("--", at)) != std::string::npos;) {
        std::size_t end = at + 2;
        if (end < text.size() && text[end] >= 'a' && text[end] <= 'z') {
            while (end < text.size() && OptionLetter(text[end]))
                ++end;
            options.insert(text.substr(at, end - at));
        }
        at = end;
    }
    return options;
}

// Whether the page sets option in bold where it is described: a line of one of the bold
// macros that begins with it (after an opening bracket of a synopsis).
bool SetAsOption(const std::string& man, const std::string& option) {
    std::istringstream lines(man);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string macro, word;
        words >> macro >> word;
        if (word == "[")
            words >> word;
        if ((macro == ".B" || macro == ".BI" || macro == ".BR" || macro == ".RB") &&
            word.rfind(option, 0) == 0 &&
            (word.size() == option.size() || !OptionLetter(word[option.size()])))
            return true;
    }
    return false;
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
        EXPECT_TRUE(SetAsOption(man, option)) << option << " is not described";
    }
    for (const char* command : {"convert", "inspect"})
        EXPECT_NE(man.find(std::string(".B tidemoor-map ") + command), std::string::npos)
            << command;
}

struct Link {
    std::string file;   // empty: the same document
    std::string anchor; // without its '#'; empty: none
};

// Relative links of a Markdown document: [text](file#anchor), addresses left out.
std::vector<Link> LinksOf(const std::string& text) {
    std::vector<Link> links;
    for (std::size_t at = 0; (at = text.find("](", at)) != std::string::npos;) {
        at += 2;
        const std::size_t end = text.find_first_of(") \n", at);
        if (end == std::string::npos || text[end] != ')')
            continue;
        const std::string target = text.substr(at, end - at);
        if (target.find("://") != std::string::npos)
            continue;
        const std::size_t hash = target.find('#');
        links.push_back({target.substr(0, hash),
                         hash == std::string::npos ? std::string() : target.substr(hash + 1)});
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
