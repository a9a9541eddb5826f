// The control byte that starts every write to a controller with its own I2C
// interface (ST7032i, AiP31068, US2066, SSD1306 alike): bit 7 Co, bit 6 RS
// (D/C#). With Co set, one byte follows and then another control byte; with Co
// clear, every byte to the end of the transaction is of the kind RS says.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace lcd {

class ControlBytes {
public:
    // Calls each(rs, byte) for every instruction (rs false) or data byte of one
    // write transaction. A control byte with nothing after it carries nothing.
    void receive(std::span<const std::uint8_t> transaction,
                 const std::function<void(bool rs, std::uint8_t value)>& each);

    // The RS of the last control byte received: on chips that can be read, what
    // a read returns (RAM with RS set, else the status).
    bool lastRs() const { return lastRs_; }
    void powerOn() { lastRs_ = false; }

private:
    bool lastRs_ = false;
};

}  // namespace lcd
