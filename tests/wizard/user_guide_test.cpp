// The user guide that Help opens: every picture and page it refers to is shipped beside it,
// the sharper pictures for a scaled desktop included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qvx {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The local files named by src, href and srcset (each of its candidates) in an HTML page.
std::set<std::string> referencedFiles(const std::string& html) {
    std::set<std::string> files;
    static const std::regex attribute(R"re((src|href|srcset)="([^"]*)")re");
    for (std::sregex_iterator it(html.begin(), html.end(), attribute), end; it != end; ++it) {
        std::istringstream candidates((*it)[2].str());
        std::string candidate;
        while (std::getline(candidates, candidate, ',')) {
            std::istringstream words(candidate);
            std::string file;
            words >> file;  // a srcset candidate is "file 2x"
            if (!file.empty() && file.find(':') == std::string::npos && file[0] != '#') {
                files.insert(file);
            }
        }
    }
    return files;
}

TEST(UserGuide, EveryPictureAndPageItNamesIsShipped) {
    const fs::path guide = fs::path(QVX_SOURCE_DIR) / "data" / "guide";
    int scaled = 0;
    for (const char* page : {"index.html", "file-searches.html"}) {
        const std::string html = readText(guide / page);
        ASSERT_FALSE(html.empty()) << page;
        const std::set<std::string> files = referencedFiles(html);
        EXPECT_FALSE(files.empty()) << page;
        for (const std::string& file : files) {
            EXPECT_TRUE(fs::is_regular_file(guide / file)) << page << " names " << file;
            scaled += file.ends_with("-2x.png") ? 1 : 0;
        }
    }
    EXPECT_GE(scaled, 1) << "the guide shows the wizard on a desktop scaled by two";
}

}  // namespace
}  // namespace qvx
