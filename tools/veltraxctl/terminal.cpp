/*
 * Decides how output looks on a terminal or in a pipe, and turns raw positions into progress
 * percentages. Progress holds the range and calls show() when the percentage differs from the one
 * last shown; the two classes derived from it draw a bar or print lines. Callers set a range, move
 * the position, then call finish(), which shows the end and lets end() close or reset the display.
 */
#include "tools/veltraxctl/terminal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace vx::veltraxctl {

namespace {

using vx::firmware::BootProgress;

// Shared by both forms: the range, the position, the percentage.
class Progress : public BootProgress {
public:
    void setRange(int min, int max, int value) override {
        min_ = min;
        // Keeps the range at least one wide, since setPosition() divides by it: setRange(0, 0, 0)
        // becomes 0 to 1 and shows 0%.
        max_ = max > min ? max : min + 1;
        shown_ = -1;
        setPosition(value);
    }
    void setPosition(int value) override {
        value_ = std::clamp(value, min_, max_);
        // Widened before the multiplication, as 30000000 * 100 no longer fits an int. The division
        // rounds down: 199 of 200 is 99%.
        const int percent = int(int64_t(value_ - min_) * 100 / (max_ - min_));
        if (percent != shown_ && show(percent)) shown_ = percent;
    }
    void advance(int step) override { setPosition(value_ + step); }
    void finish() override {
        setPosition(max_);
        end();
    }

protected:
    // Shows `percent`; false when it was not shown (so it counts again).
    virtual bool show(int percent) = 0;
    virtual void end() {}
    int shown_ = -1;

private:
    int min_ = 0, max_ = 100, value_ = 0;
};

// A bar redrawn in place with a carriage return, ended by a line break.
class BarProgress : public Progress {
public:
    BarProgress(std::ostream& out, bool colour) : out_(out), colour_(colour) {}
    // Ends the line if finish() was not reached; after finish() open_ is false and nothing more is
    // written.
    ~BarProgress() override { end(); }

protected:
    bool show(int percent) override {
        // At 45% this gives 18 '#' and 22 '.'; with the number padded to three places the line
        // keeps its width, so a redraw covers the old one.
        const int width = 40, filled = percent * width / 100;
        out_ << "\rprogress [" << painted(colour_, Paint::Bar, std::string(size_t(filled), '#'))
             << std::string(size_t(width - filled), '.') << "] "
             << std::string(percent < 10 ? 2 : percent < 100 ? 1 : 0, ' ') << percent << "%" << std::flush;
        open_ = true;
        return true;
    }
    void end() override {
        if (open_) out_ << "\n" << std::flush;
        open_ = false;
    }

private:
    std::ostream& out_;
    bool colour_;
    bool open_ = false;
};

// One line at the start, at every tenth and at the end.
class LineProgress : public Progress {
public:
    explicit LineProgress(std::ostream& out) : out_(out) {}

protected:
    bool show(int percent) override {
        const int tenth = percent / 10;
        // 47% after 40% stays in tenth 4 and prints nothing; a jump from 12% to 57% prints 50%
        // alone.
        if (tenth == lastTenth_) return false;
        lastTenth_ = tenth;
        out_ << "progress " << tenth * 10 << "%\n" << std::flush;
        return true;
    }
    void end() override { lastTenth_ = -1; }

private:
    std::ostream& out_;
    int lastTenth_ = -1;
};

}  // namespace

Terminal Terminal::from(bool outIsTerminal, bool errIsTerminal,
                        const std::function<const char*(const char*)>& getEnv) {
    auto env = [&](const char* name) -> std::string {
        const char* v = getEnv ? getEnv(name) : nullptr;
        return v ? std::string(v) : std::string();
    };
    const bool colourAllowed = env("NO_COLOR").empty() && env("TERM") != "dumb";
    Terminal t;
    t.outIsTerminal = outIsTerminal;
    t.errIsTerminal = errIsTerminal;
    t.outColour = outIsTerminal && colourAllowed;
    t.errColour = errIsTerminal && colourAllowed;
    return t;
}

Terminal Terminal::detect() {
    return from(::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
                [](const char* n) { return std::getenv(n); });
}

std::string painted(bool colour, Paint paint, std::string_view text) {
    if (!colour || text.empty()) return std::string(text);
    const char* start = paint == Paint::Error ? "\x1b[1;31m" : paint == Paint::Good ? "\x1b[32m" : "\x1b[36m";
    return start + std::string(text) + "\x1b[0m";
}

std::unique_ptr<vx::firmware::BootProgress> makeProgress(std::ostream& out, const Terminal& terminal) {
    // `out` is kept by reference and must outlive the result, whose destructor may still write a
    // line break.
    if (terminal.outIsTerminal) return std::make_unique<BarProgress>(out, terminal.outColour);
    return std::make_unique<LineProgress>(out);
}

}  // namespace vx::veltraxctl
