#include "lcdsim/model/front_end.h"

#include "lcdsim/model/expander_front_end.h"
#include "lcdsim/model/mcp23008.h"
#include "lcdsim/model/mcp23017.h"
#include "lcdsim/model/pcf8574.h"
#include "lcdsim/model/pcf8575.h"

namespace lcd {

namespace {

std::unique_ptr<PortExpander> makeExpander(wire::Expander expander) {
    switch (expander) {
        case wire::Expander::mcp23008:
            return std::make_unique<Mcp23008>();
        case wire::Expander::mcp23017:
            return std::make_unique<Mcp23017>();
        case wire::Expander::pcf8575:
            return std::make_unique<Pcf8575>();
        case wire::Expander::pcf8574:
            break;
    }
    return std::make_unique<Pcf8574>();
}

}  // namespace

std::unique_ptr<FrontEnd> makeFrontEnd(const wire::Board& board, Controller& controller) {
    return std::make_unique<ExpanderFrontEnd>(makeExpander(board.expander), board.wiring,
                                              controller);
}

}  // namespace lcd
