// The questions a save asks while it writes, and the answers that hold for the files after:
// a name that is taken in the destination ("Replace File Confirmation": Overwrite, Rename,
// Skip or Cancel, with "Apply the answer to all the files"), and a file that cannot be
// written ("Error Writing Destination": Abort, Skip or Skip All). The dialogs are the
// caller's; these keep what was answered for all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace qvx {

enum class ReplaceChoice { Overwrite, Rename, Skip, Cancel };

// What the replace dialog is filled with.
struct ReplaceQuestion {
    std::string folder;         // the destination folder, relative to the destination
    std::string existingName;   // "File Name            :"
    std::string suggestedName;  // "New File Name    :", a name that is free
};

struct ReplaceReply {
    ReplaceChoice choice = ReplaceChoice::Skip;
    std::string newName;      // with Rename: the name typed (empty keeps the suggestion)
    bool applyToAll = false;  // "Apply the answer to all the files"
};

// What to do with the file: its name is the one to write under (Overwrite: the existing
// name; Rename: a free name).
struct ReplaceDecision {
    ReplaceChoice choice = ReplaceChoice::Skip;
    std::string name;
};

class ReplacePolicy {
  public:
    using Ask = std::function<ReplaceReply(const ReplaceQuestion&)>;
    // Whether a name is taken in the file's destination folder.
    using NameTaken = std::function<bool(std::string_view name)>;

    explicit ReplacePolicy(Ask ask) : ask_(std::move(ask)) {}

    // For a file whose name is taken in its folder. Asks unless an earlier answer was given
    // for all files; a Rename answered for all gives each later file the first free numbered
    // name. A typed name that is taken too or cannot be a file name is asked about again.
    ReplaceDecision decide(std::string_view folder, std::string_view name, const NameTaken& taken);

  private:
    Ask ask_;
    std::optional<ReplaceChoice> forAll_;
};

// "name (2).ext", "name (3).ext", ...: the first numbered form of `name` that is not taken.
std::string firstFreeName(std::string_view name, const ReplacePolicy::NameTaken& taken);

enum class WriteErrorChoice { Abort, Skip, SkipAll };

class WriteErrorPolicy {
  public:
    // Told the file (its path below the destination) and the error.
    using Ask = std::function<WriteErrorChoice(std::string_view file, const Error& error)>;

    explicit WriteErrorPolicy(Ask ask) : ask_(std::move(ask)) {}

    // True to go on with the next file, false to end the save. After Skip All no more asks.
    bool skipAndGoOn(std::string_view file, const Error& error);

  private:
    Ask ask_;
    bool skipAll_ = false;
};

}  // namespace qvx
