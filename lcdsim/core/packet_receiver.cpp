#include "lcdsim/core/packet_receiver.h"

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

namespace {

// A bare chip's answer: its registers, read from its pointer.
std::vector<std::uint8_t> chipAnswer(Mcp23017& chip, const framing::Request& request) {
    chip.write(request.written);
    std::vector<std::uint8_t> answer{framing::kAcknowledged};
    if (!request.read) {
        return answer;
    }
    std::size_t count = request.count;
    if (request.blockRead) {
        const std::uint8_t length = chip.read();
        answer.push_back(length);
        count = length <= framing::kMaxBlock ? length : 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        answer.push_back(chip.read());
    }
    return answer;
}

}  // namespace

std::set<std::uint8_t> PacketReceiver::otherDevices() const {
    std::set<std::uint8_t> addresses = extraDevices_;
    for (const auto& [address, chip] : bareChips_) {
        addresses.insert(address);
    }
    return addresses;
}

std::vector<std::uint8_t> PacketReceiver::take(std::span<const std::uint8_t> packet) {
    const std::optional<framing::Request> request = framing::parseRequest(packet);
    if (!request) {
        return {framing::kNotATransaction};
    }
    ++transactions_;
    bytes_ += packet.size();
    if (BusDevice* device = deviceAt(request->address, request->read)) {
        return serve(*device, *request);
    }
    if (request->combined()) {
        // A chip that takes writes but acknowledges no read gets the write; the
        // repeated start with the read finds nobody.
        if (BusDevice* device = deviceAt(request->address, false)) {
            device->write(request->address, request->written);
            return {framing::kNoAnswer};
        }
    }
    if (extraDevices_.contains(request->address)) {
        // Reads give 0xFF: a block read's count byte too, which ends it there.
        const std::size_t count = request->blockRead ? 1 : request->count;
        std::vector<std::uint8_t> answer(1 + count, 0xFF);
        answer[0] = framing::kAcknowledged;
        return answer;
    }
    if (const auto bare = bareChips_.find(request->address); bare != bareChips_.end()) {
        return chipAnswer(bare->second, *request);
    }
    if (request->address != address_ || display_) {
        // Reads that find nobody are a scan of the bus, as i2cdetect -r makes; a
        // write to nobody (a read's register too) is a driver talking to the wrong
        // address.
        if (!request->read || request->combined()) {
            unanswered_ = request->address;
        }
        return {framing::kNoAnswer};
    }
    if (!request->read || request->combined()) {
        module_.receive(request->written);
    }
    std::vector<std::uint8_t> answer{framing::kAcknowledged};
    if (!request->read) {
        return answer;
    }
    module_.startRead();
    std::size_t count = request->count;
    if (request->blockRead) {
        // The adapter reads on only when the count byte is one a block can have.
        const std::uint8_t length = module_.portRead();
        answer.push_back(length);
        count = length <= framing::kMaxBlock ? length : 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        answer.push_back(module_.portRead());
    }
    return answer;
}

}  // namespace lcd

namespace lcd {

void PacketReceiver::setControlByteDisplay(std::unique_ptr<ControlByteDisplay> display) {
    display_ = display.get();
    devices_.push_back(std::move(display));
}

void PacketReceiver::setBacklightChip(std::unique_ptr<Pca9633> chip) {
    backlight_ = chip.get();
    devices_.push_back(std::move(chip));
}

void PacketReceiver::addDevice(std::unique_ptr<BusDevice> device) {
    devices_.push_back(std::move(device));
}

BusDevice* PacketReceiver::deviceAt(std::uint8_t address, bool read) const {
    for (const auto& device : devices_) {
        if (device->answers(address, read)) {
            return device.get();
        }
    }
    return nullptr;
}

// A combined transaction's write and the read after it, as the device takes them.
std::vector<std::uint8_t> PacketReceiver::serve(BusDevice& device,
                                                const framing::Request& request) {
    if (!request.read || request.combined()) {
        device.write(request.address, request.written);
        if (const std::string what = device.notedWrite(request.address);
            !what.empty() && onNotedWrite) {
            onNotedWrite({request.address, what, {request.written.begin(), request.written.end()}});
        }
    }
    std::vector<std::uint8_t> answer{framing::kAcknowledged};
    if (!request.read) {
        return answer;
    }
    device.startRead(request.address);
    std::size_t count = request.count;
    if (request.blockRead) {
        const std::uint8_t length = device.read(request.address);
        answer.push_back(length);
        count = length <= framing::kMaxBlock ? length : 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        answer.push_back(device.read(request.address));
    }
    return answer;
}

const Controller& PacketReceiver::controller() const {
    return display_ ? display_->controller() : module_.controller();
}

bool PacketReceiver::glassShows() const {
    return display_ ? display_->glassShows() : module_.controller().displayOn();
}

bool PacketReceiver::backlightLit() const {
    if (backlight_) {
        return backlight_->colour() != Rgb{};
    }
    return display_ || module_.backlight();  // a display without a backlight chip: always lit
}

std::optional<Rgb> PacketReceiver::backlightColour() const {
    if (!backlight_) {
        return std::nullopt;
    }
    return backlight_->colour();
}

void PacketReceiver::powerCycle() {
    module_.powerCycle();
    if (display_) {
        display_->powerOn();
    }
    if (backlight_) {
        backlight_->powerOn();
    }
}

}  // namespace lcd
