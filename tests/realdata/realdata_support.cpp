#include "realdata/realdata_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace qvx::test {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& standardOutputFile) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) {
        list << q(argument);
    }
    // With stdout going to a file, the output kept for messages is stderr.
    if (standardOutputFile.empty()) {
        process.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        process.setStandardOutputFile(q(standardOutputFile.string()));
        process.setReadChannel(QProcess::StandardError);
    }
    process.start(q(program), list);
    ProgramRun run;
    if (!process.waitForStarted(-1)) {
        run.output = "cannot start " + program;
        return run;
    }
    process.waitForFinished(-1);
    run.output = process.readAll().toStdString();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

ProgramRun carveAndSave(const std::filesystem::path& source, const std::filesystem::path& folder,
                        const std::vector<std::string>& extraArguments) {
    std::vector<std::string> arguments = {"carve", source.string(), "--save", folder.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return runProgram(QVX_RUNTIME_DIR "/qvx", arguments);
}

std::string sha256OfFile(const std::filesystem::path& file) {
    QFile in(q(file.string()));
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

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> hashesOfFilesIn(const std::filesystem::path& folder,
                                      std::string (*normalise)(const std::string&)) {
    std::set<std::string> hashes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        if (normalise == nullptr) {
            hashes.insert(sha256OfFile(entry.path()));
            continue;
        }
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
