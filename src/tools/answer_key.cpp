/*
 * Builds the answer key for a card image by replaying the card's plan and checking every planned
 * picture against the image bytes, then writes the key as tab-separated text. buildAnswerKey walks
 * the plan once to give each copied picture a row and a fate. It then reads each original from the
 * originals folder, hashes it and asks locateWhole where the picture lies whole in the image.
 * sha256Hex and pictureTypeOf are shared helpers; bench_image also uses sha256Hex and writes the
 * same column layout.
 */
#include "tools/answer_key.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

#include <QCryptographicHash>
#include <QFile>

#include "tools/picture_locator.h"

namespace qvx::tools {
namespace {

// Throws instead of returning an empty array, so a missing original stops the key rather than
// being hashed as zero bytes.
QByteArray readWhole(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return file.readAll();
}

// Tries each value's survivalName in turn. It is reached only for copies of picture files, and any
// word no value produces, such as "-", throws.
Survival survivalFromName(const std::string& name) {
    for (Survival s : {Survival::Whole, Survival::Overwritten, Survival::Fragmented}) {
        if (survivalName(s) == name) {
            return s;
        }
    }
    throw std::invalid_argument("unknown survival '" + name + "' in the plan");
}

}  // namespace

std::string sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// The extension is lower-cased first, so "IMG_0001.JPG" gives ".jpg" and then "jpeg". A name with
// no extension or an unlisted one gives an empty string, which buildAnswerKey reads as not a
// picture.
std::string pictureTypeOf(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::map<std::string, std::string> types = {
        {".jpg", "jpeg"}, {".jpeg", "jpeg"}, {".png", "png"},   {".gif", "gif"}, {".bmp", "bmp"},
        {".tif", "tiff"}, {".tiff", "tiff"}, {".webp", "webp"}, {".cr3", "cr3"}, {".rw2", "rw2"}};
    const auto found = types.find(extension);
    return found == types.end() ? std::string() : found->second;
}

std::vector<AnswerKeyRow> buildAnswerKey(const std::vector<StoryStep>& plan,
                                         const std::filesystem::path& originals,
                                         std::span<const std::byte> image) {
    std::vector<AnswerKeyRow> rows;
    // Holds only pictures still on the card. A later delete or format finds their rows through it.
    std::map<std::string, std::size_t> onCard;  // card path -> row
    for (const StoryStep& step : plan) {
        // Only four-argument copies of picture files get a row. The first argument is the card
        // path, the second the original's file name and the fourth the survival word.
        if (step.action == "copy" && step.arguments.size() == 4 &&
            !pictureTypeOf(step.arguments[1]).empty()) {
            onCard[step.arguments[0]] = rows.size();
            AnswerKeyRow row;
            row.name = step.arguments[1];
            row.type = pictureTypeOf(row.name);
            row.fate = "on the card";
            row.expected = survivalFromName(step.arguments[3]);
            rows.push_back(std::move(row));
        } else if (step.action == "delete") {
            if (const auto found = onCard.find(step.arguments.at(0)); found != onCard.end()) {
                rows[found->second].fate = "deleted";
                onCard.erase(found);
            }
        } else if (step.action == "format") {
            for (const auto& [path, row] : onCard) {
                rows[row].fate = "formatted away";
            }
            onCard.clear();
        }
    }

    // Mismatches are gathered over all rows, so one error names every picture that disagrees with
    // the plan.
    std::string contradictions;
    for (AnswerKeyRow& row : rows) {
        const QByteArray original = readWhole(originals / row.name);
        row.bytes = static_cast<std::uint64_t>(original.size());
        row.sha256 = sha256Hex(original);
        row.firstSector = locateWhole(image, original);
        // A row agrees when the picture is found whole exactly when it was planned Whole. An
        // Overwritten or Fragmented picture found whole, or a Whole one not found, is a
        // contradiction.
        if (row.firstSector.has_value() != (row.expected == Survival::Whole)) {
            contradictions += " " + row.name + " (planned " + survivalName(row.expected) + ", " +
                              (row.firstSector ? "found whole" : "not found whole") + ")";
        }
    }
    if (!contradictions.empty()) {
        throw std::runtime_error("the image does not match its plan:" + contradictions);
    }
    return rows;
}

void writeAnswerKey(const std::vector<AnswerKeyRow>& rows, const std::filesystem::path& file) {
    std::ofstream out(file);
    out << "name\ttype\tfate\tbytes\tsha256\tfirst_sector\texpected\n";
    for (const AnswerKeyRow& row : rows) {
        out << row.name << '\t' << row.type << '\t' << row.fate << '\t' << row.bytes << '\t'
            << row.sha256 << '\t'
            << (row.firstSector ? std::to_string(*row.firstSector) : std::string("-")) << '\t'
            << survivalName(row.expected) << '\n';
    }
    // The stream is checked once after all writes, so a failed open also surfaces here.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace qvx::tools
