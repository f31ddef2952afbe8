/*
 * Runs the built `qvx` to carve and save, turns files or byte strings into lowercase hex SHA-256
 * digests through Qt, and parses the tab-separated answer key. hashesOfFilesIn hashes a file
 * straight from disk when no normaliser is given, and otherwise reads it into memory, rewrites it
 * and hashes the result. readAnswerKey skips one header line and throws on any row that does not
 * split into exactly seven fields.
 */
#include "realdata/realdata_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QCryptographicHash>
#include <QFile>

#include "fixtures/read_file.h"

namespace qvx::test {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

ProgramRun carveAndSave(const std::filesystem::path& source, const std::filesystem::path& folder,
                        const std::vector<std::string>& extraArguments) {
    // The extra arguments follow the fixed ones, so {"--thorough", "--no-thumbnails"} gives `carve
    // SOURCE --save FOLDER --thorough --no-thumbnails`.
    std::vector<std::string> arguments = {"carve", source.string(), "--save", folder.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return runQvx(arguments);
}

std::string sha256OfFile(const std::filesystem::path& file) {
    QFile in(q(file.string()));
    // Throwing here makes a missing file fail the test instead of yielding a digest that could be
    // compared.
    if (!in.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.string());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result().toHex().toStdString();
}

std::string sha256Of(const std::string& bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::set<std::string> hashesOfFilesIn(const std::filesystem::path& folder,
                                      std::string (*normalise)(const std::string&)) {
    std::set<std::string> hashes;
    // Recursive, so pictures saved in subfolders count too; folders and other non-regular entries
    // are skipped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        if (normalise == nullptr) {
            hashes.insert(sha256OfFile(entry.path()));
            continue;
        }
        // The set keeps one digest for identical contents, so callers compare its size with the
        // number of files to find the same bytes saved twice.
        hashes.insert(sha256Of(normalise(readFile(entry.path()))));
    }
    return hashes;
}

std::vector<AnswerKeyRow> readAnswerKey(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::vector<AnswerKeyRow> rows;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        // Only fields 0, 2, 4, 5 and 6 are kept, but the row must still have all seven.
        if (fields.size() != 7) {
            throw std::runtime_error("bad answer key line: " + line);
        }
        rows.push_back({.name = fields[0],
                        .fate = fields[2],
                        .sha256 = fields[4],
                        .firstSector = fields[5],
                        .expected = fields[6]});
    }
    return rows;
}

}  // namespace qvx::test
