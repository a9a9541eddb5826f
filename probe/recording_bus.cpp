#include "probe/recording_bus.h"

namespace probe {

morvane::BusResult RecordingBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    (*written_)[{device(), address}].emplace_back(bytes.begin(), bytes.end());
    return bus_->write(address, bytes);
}

namespace {

morvane::OpenResult recorded(morvane::OpenResult opened, const std::shared_ptr<Written>& written) {
    if (opened.bus) {
        opened.bus = std::make_unique<RecordingBus>(std::move(opened.bus), written);
    }
    return opened;
}

}  // namespace

morvane::System recordingSystem(std::shared_ptr<Written> written) {
    morvane::System system = morvane::realSystem();
    system.openDevice = [open = system.openDevice, written](const std::string& device,
                                                            std::uint8_t address) {
        return recorded(open(device, address), written);
    };
    system.openDefaultSocket = [open = system.openDefaultSocket, written](const std::string& device,
                                                                          std::uint8_t address) {
        return recorded(open(device, address), written);
    };
    system.openBridge = [open = system.openBridge, written](
                            const morvane::PluggedBridge& bridge,
                            const std::vector<morvane::PluggedBridge>& all, std::uint8_t address) {
        return recorded(open(bridge, all, address), written);
    };
    return system;
}

}  // namespace probe
