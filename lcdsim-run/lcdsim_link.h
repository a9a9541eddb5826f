// The way from one virtual adapter to the lcdsim answering on a socket: a
// connection of its own, as each adapter is a master of its own on the wire
// lcdsim models. Every wait has a limit, so a stopped lcdsim never hangs the
// program: the call fails with ETIMEDOUT, as a real adapter's timeout does.
#pragma once

#include <optional>
#include <string>

#include "lcdsim-run/bus_wire.h"
#include "wire/socket_path.h"
#include "wire/unique_fd.h"

namespace lcdrun {

struct LinkFailure {
    bool nobody = false;  // nothing listens there
    std::string problem;  // why not, as a phrase; empty when connected
    bool failed() const { return nobody || !problem.empty(); }
};

class LcdsimLink final : public BusWire {
public:
    // The default socket is reached through its directory, checked to be
    // private, as the driver library reaches it; a path given is used as it is.
    LcdsimLink(std::string path, bool defaultPath);

    // Connects now.
    LinkFailure connect();
    const std::string& path() const { return path_; }

    // A module switched off (no lcdsim there, or it went away) acknowledges
    // nothing: ENXIO. A restarted lcdsim is reached again on a new connection.
    WireAnswer transact(std::span<const std::uint8_t> request) override;

private:
    std::string path_;
    std::optional<wire::PrivateDirectory> directory_;  // the default socket's
    wire::UniqueFd fd_;
};

}  // namespace lcdrun
