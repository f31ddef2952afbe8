#include "results/save_answers.h"

#include "core/output_folder.h"

namespace qvx {
namespace {

// A user who keeps typing taken names is asked this often before the free name is used.
constexpr int kRenameAsks = 16;
// Numbered names tried before the last one is used whatever it is (the writer, which never
// replaces a file, numbers it further if it must).
constexpr unsigned kNumberedNames = 100'000;

}  // namespace

std::string firstFreeName(std::string_view name, const ReplacePolicy::NameTaken& taken) {
    std::string candidate;
    for (unsigned n = 2; n < kNumberedNames; ++n) {
        candidate = numberedName(name, n);
        if (!taken(candidate)) {
            break;
        }
    }
    return candidate;
}

ReplaceDecision ReplacePolicy::decide(std::string_view folder, std::string_view name,
                                      const NameTaken& taken) {
    const std::string suggested = firstFreeName(name, taken);
    if (forAll_) {
        const bool rename = *forAll_ == ReplaceChoice::Rename;
        return {*forAll_, rename ? suggested : std::string(name)};
    }
    ReplaceQuestion question{std::string(folder), std::string(name), suggested};
    for (int asked = 0;; ++asked) {
        ReplaceReply reply = ask_ ? ask_(question) : ReplaceReply{};
        if (reply.applyToAll) {
            forAll_ = reply.choice;
        }
        if (reply.choice != ReplaceChoice::Rename) {
            return {reply.choice, std::string(name)};
        }
        if (reply.newName.empty()) {
            return {ReplaceChoice::Rename, suggested};
        }
        const bool usable = isSinglePathComponent(reply.newName) && !taken(reply.newName);
        if (usable) {
            return {ReplaceChoice::Rename, std::move(reply.newName)};
        }
        if (asked + 1 >= kRenameAsks) {
            return {ReplaceChoice::Rename, suggested};
        }
        question.existingName = reply.newName;
        question.suggestedName =
            isSinglePathComponent(reply.newName) ? firstFreeName(reply.newName, taken) : suggested;
    }
}

bool WriteErrorPolicy::skipAndGoOn(std::string_view file, const Error& error) {
    if (skipAll_) {
        return true;
    }
    const WriteErrorChoice choice = ask_ ? ask_(file, error) : WriteErrorChoice::Abort;
    skipAll_ = choice == WriteErrorChoice::SkipAll;
    return choice != WriteErrorChoice::Abort;
}

}  // namespace qvx
