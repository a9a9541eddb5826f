// Writes the dump's frames without ever making the display wait for their reader.
// When the reader lags, the frame under way is finished first, and of those that
// came meanwhile only the latest is kept: frames stay whole, and the reader, once
// it reads again, gets what the glass shows now.
#pragma once

#include <optional>
#include <string>

#include "wire/unique_fd.h"

namespace lcd {

class DumpWriter {
public:
    enum class State {
        written,  // everything offered is out
        waiting,  // the reader lags: resume() once fd() takes more
        gone,     // the reader went, or the output failed: nothing more is written
    };

    // out: where the dump goes, left open by the writer. A pipe or a terminal is
    // written through an opening of its own that never waits, so out's own flags
    // (a terminal's may be the shell's) stay as they are.
    explicit DumpWriter(int out);

    State write(std::string frame);
    State resume();

    // The descriptor written to, to wait on for room.
    int fd() const;
    // Whether a frame has been left out for a newer one.
    bool skipped() const { return skipped_; }

private:
    int out_;
    wire::UniqueFd own_;  // out reopened without waiting, where that is needed
    bool socket_ = false;
    std::string writing_;
    std::size_t written_ = 0;
    std::optional<std::string> latest_;
    bool skipped_ = false;
    bool gone_ = false;
};

}  // namespace lcd
