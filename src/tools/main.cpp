// qvx-demo-pictures: makes the demo memory card's files and its answer key, and the
// benchmark images. A build tool for the repository's own tests and demos; not installed.
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QFile>

#include "tools/answer_key.h"
#include "tools/bench_image.h"
#include "tools/card_story.h"
#include "tools/picture_locator.h"

namespace {

using namespace qvx::tools;

// The image stays mapped for as long as the object lives.
class MappedImage {
  public:
    // Opens the file read-only and maps all of it. A file that cannot be opened, or whose content
    // cannot be mapped, throws std::runtime_error, which main reports with exit code 1.
    explicit MappedImage(const std::string& path) : file_(QString::fromStdString(path)) {
        if (!file_.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + path);
        }
        // A zero-length file is not mapped: data_ stays null and bytes() then yields an empty
        // span, so the check below fires only for files with content.
        data_ = file_.size() > 0 ? file_.map(0, file_.size()) : nullptr;
        if (file_.size() > 0 && data_ == nullptr) {
            throw std::runtime_error("cannot map " + path);
        }
    }
    // The span is as long as the file, and its bytes stay valid only while this object, with its
    // open QFile, is alive.
    std::span<const std::byte> bytes() const {
        return {reinterpret_cast<const std::byte*>(data_), static_cast<std::size_t>(file_.size())};
    }

  private:
    QFile file_;
    uchar* data_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    CLI::App app{"Makes the demo card's pictures, its answer key and benchmark images."};
    // Exactly one subcommand must be given; naming none or two is a CLI11 parse error, which
    // app.exit handles below.
    app.require_subcommand(1);

    std::string folder;
    auto* cardFiles = app.add_subcommand(
        "card-files", "write the demo card's files and its plan (plan.tsv) into FOLDER");
    cardFiles->add_option("FOLDER", folder)->required();
    // Each callback runs inside app.parse once its subcommand's options are read, so anything it
    // throws reaches the catch blocks at the end of main.
    cardFiles->callback([&] { writeCardStory(folder); });

    // image is bound by both answer-key and locate; only one subcommand runs, so they never
    // compete for it.
    std::string plan, image, key;
    auto* answerKey = app.add_subcommand(
        "answer-key", "write the answer key of an IMAGE made from the PLAN in its folder");
    answerKey->add_option("PLAN", plan)->required()->check(CLI::ExistingFile);
    answerKey->add_option("IMAGE", image)->required()->check(CLI::ExistingFile);
    answerKey->add_option("KEY", key)->required();
    answerKey->callback([&] {
        const MappedImage mapped(image);
        const auto rows = buildAnswerKey(readPlan(plan), std::filesystem::path(plan).parent_path(),
                                         mapped.bytes());
        writeAnswerKey(rows, key);
        // A row is counted as whole when its firstSector tests true.
        int whole = 0;
        for (const AnswerKeyRow& row : rows) {
            whole += row.firstSector ? 1 : 0;
        }
        std::printf("%zu pictures in the image, %d of them whole\n", rows.size(), whole);
    });

    std::vector<std::string> files;
    auto* locate = app.add_subcommand(
        "locate", "print the first sector of each FILE's bytes in IMAGE, or - when not whole");
    locate->add_option("IMAGE", image)->required()->check(CLI::ExistingFile);
    locate->add_option("FILE", files)->required()->check(CLI::ExistingFile);
    locate->callback([&] {
        const MappedImage mapped(image);
        for (const std::string& name : files) {
            QFile file(QString::fromStdString(name));
            file.open(QIODevice::ReadOnly);
            // An empty file, or one with no unbroken sector-aligned copy in the image, gives no
            // sector, and - is printed.
            const auto sector = locateWhole(mapped.bytes(), file.readAll());
            std::printf("%s\t%s\n", sector ? std::to_string(*sector).c_str() : "-", name.c_str());
        }
    });

    BenchImageOptions bench;
    std::string benchImage, benchKey;
    auto* benchCommand = app.add_subcommand(
        "bench-image", "write a raw IMAGE of camera JPEGs between random bytes, and its KEY");
    benchCommand->add_option("IMAGE", benchImage)->required();
    benchCommand->add_option("KEY", benchKey)->required();
    // capture_default_str shows the defaults held by BenchImageOptions in the help text.
    benchCommand->add_option("--pictures", bench.pictures, "number of JPEGs")
        ->capture_default_str();
    benchCommand->add_option("--bytes", bench.bytes, "size of the image")->capture_default_str();
    benchCommand->add_option("--seed", bench.seed)->capture_default_str();
    benchCommand->callback([&] {
        // The two paths are bound to separate strings and copied into the options only when this
        // subcommand runs.
        bench.image = benchImage;
        bench.answerKey = benchKey;
        const auto pictureBytes = writeBenchImage(bench);
        std::printf("%d pictures, %llu bytes of pictures in %llu bytes\n", bench.pictures,
                    static_cast<unsigned long long>(pictureBytes),
                    static_cast<unsigned long long>(bench.bytes));
    });

    try {
        // A ParseError, help requests included, is printed by app.exit, which returns its own
        // code. Any other exception, such as MappedImage's, prints its message after the tool's
        // name and exits with 1.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvx-demo-pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
