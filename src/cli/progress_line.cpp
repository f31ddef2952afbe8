/*
 * Draws one progress line on stderr from the engine's label and percent reports plus a suffix the
 * caller sets. Each entry point takes the same mutex before it changes the line's state and
 * redraws.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

namespace qvx::cli {

ProgressLine::ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    finish();
}

void ProgressLine::onText(TextField field, std::string_view text) {
    if (field != TextField::ProgressLabel) {
        return;
    }
    std::lock_guard lock(mutex_);
    label_ = text;
    redraw(false);
}

void ProgressLine::onProgress(int percent, std::string_view /*barText*/) {
    std::lock_guard lock(mutex_);
    percent_ = percent;
    redraw(false);
}

void ProgressLine::setSuffix(std::string suffix) {
    std::lock_guard lock(mutex_);
    suffix_ = std::move(suffix);
    redraw(false);
}

void ProgressLine::finish() {
    std::lock_guard lock(mutex_);
    // If nothing has been reported since the last finish, there is nothing to end. A second
    // finish, as from the destructor, therefore prints no empty line.
    if (!dirty_) {
        return;
    }
    redraw(true);
    if (terminal_) {
        std::fputc('\n', stderr);
    }
    dirty_ = false;
}

// Every update marks the line dirty. Unless forced, drawing happens at most every 100 ms on a
// terminal and every second otherwise, and finish forces the last state out.
void ProgressLine::redraw(bool force) {
    dirty_ = true;
    const auto now = std::chrono::steady_clock::now();
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::seconds(1);
    if (!force && now - lastDraw_ < interval) {
        return;
    }
    lastDraw_ = now;
    std::string line = fmt::format("{}  {:3d}%", label_, percent_);
    if (!suffix_.empty()) {
        line += "  " + suffix_;
    }
    if (terminal_) {
        const std::size_t width = line.size();
        // A shorter line is padded with spaces to the last width, so that after \r the leftover of
        // a longer line is wiped. For example, 30 characters after 34 get 4 spaces.
        if (width < lastWidth_) {
            line.append(lastWidth_ - width, ' ');
        }
        lastWidth_ = width;
        fmt::print(stderr, "\r{}", line);
    } else {
        fmt::print(stderr, "{}\n", line);
    }
    std::fflush(stderr);
}

}  // namespace qvx::cli
