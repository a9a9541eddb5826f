#include "lcdsim/model/module.h"

#include "lcdsim/model/expander_front_end.h"

namespace lcd {

Module::Module(wire::Board board) : board_(board), frontEnd_(makeFrontEnd(board_, controller_)) {}

void Module::portWrite(std::uint8_t port) {
    receive(std::span<const std::uint8_t>(&port, 1));
}

void Module::receive(std::span<const std::uint8_t> bytes) {
    frontEnd_->receive(bytes);
}

void Module::startRead() {
    frontEnd_->startRead();
}

std::uint8_t Module::portRead() {
    return frontEnd_->read();
}

void Module::powerCycle() {
    controller_.powerOn();
    frontEnd_->powerOn();
}

const Mcp23008& Module::mcp23008() const {
    return dynamic_cast<const Mcp23008&>(
        dynamic_cast<const ExpanderFrontEnd&>(*frontEnd_).expander());
}

const Mcp23017& Module::mcp23017() const {
    return dynamic_cast<const Mcp23017&>(
        dynamic_cast<const ExpanderFrontEnd&>(*frontEnd_).expander());
}

wire::PinMask Module::levels() const {
    return dynamic_cast<const ExpanderFrontEnd&>(*frontEnd_).levels();
}

}  // namespace lcd
