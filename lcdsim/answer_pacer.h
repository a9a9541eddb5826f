// Holds each answer of the virtual bus until its transaction would have ended on
// a wire at the bus's clock, then hands it on, in order, from the event loop: a
// timerfd wakes the loop at the next answer's due time, so nothing blocks.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "lcdsim/core/wire_time.h"
#include "wire/unique_fd.h"

class AnswerPacer : public QObject {
public:
    // Gives a client (by its descriptor) its answer, once due.
    using Deliver = std::function<void(int client, const std::vector<std::uint8_t>& answer)>;

    AnswerPacer(std::uint32_t hz, Deliver deliver);

    // The request a client sent and the answer it gets, to deliver when the
    // transaction ends on the shared wire; at once when it is no transaction.
    void hold(int client, std::span<const std::uint8_t> request, std::vector<std::uint8_t> answer);

    // The client has gone: its answers are dropped, and the wire time they would
    // have taken is given back to the others.
    void drop(int client);

private:
    void deliverDue();
    void armForNext();

    std::uint32_t hz_;
    Deliver deliver_;
    lcd::WireQueue wire_;
    wire::UniqueFd timer_;
    QSocketNotifier timerNotifier_;
};
