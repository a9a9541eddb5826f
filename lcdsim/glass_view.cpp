#include "glass_view.h"

#include <QPainter>

#include "lcdsim/core/character_rom.h"
#include "wire/plate.h"

namespace {

// Each cell is 5 dots and a gap wide, 8 dots and a gap high; a border of 2 dots.
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 9;
constexpr int kBorder = 2;
// The controller blinks the cursor cell at about 2.4 Hz.
constexpr int kBlinkHalfPeriodMs = 205;

}  // namespace

PanelColours panelColours(const QString& backlight) {
    if (backlight == "blue") {
        return {QColor(30, 60, 200), QColor(235, 240, 255), QColor(45, 80, 215),
                QColor(10, 20, 60)};
    }
    return {QColor(150, 190, 40), QColor(30, 45, 20), QColor(138, 178, 36), QColor(70, 85, 30)};
}

PanelColours rgbPanelColours(QColor backlight) {
    return {backlight, QColor(20, 20, 20), backlight.darker(115), QColor(25, 25, 25)};
}

GlassView::GlassView(const lcd::PacketReceiver& receiver, lcd::Geometry geometry,
                     PanelColours colours)
    : receiver_(receiver), geometry_(geometry), colours_(colours) {
    setMinimumSize(geometry.columns * kCellWidth + 2 * kBorder,
                   geometry.rows * kCellHeight + 2 * kBorder);
    QObject::connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        blinkPhase_ = !blinkPhase_;
        // Only a blinking cursor changes with the phase; nothing else needs a repaint.
        if (receiver_.glassShows() && receiver_.controller().cursor(geometry_).blink) {
            update();
        }
    });
    blinkTimer_.start(kBlinkHalfPeriodMs);
}

QSize GlassView::sizeHint() const {
    return sizeForDot(5);
}

QSize GlassView::sizeForDot(int dot) const {
    return {(geometry_.columns * kCellWidth + 2 * kBorder) * dot,
            (geometry_.rows * kCellHeight + 2 * kBorder) * dot};
}

PanelColours GlassView::colours() const {
    if (const auto colour = receiver_.backlightColour()) {
        return rgbPanelColours(QColor(colour->red, colour->green, colour->blue));
    }
    return colours_;
}

void GlassView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const lcd::Controller& controller = receiver_.controller();
    const PanelColours colours = this->colours();
    const lcd::Module& module = receiver_.module();
    QRect panel = rect();
    if (!receiver_.controlByteDisplay() && wire::plate::isPlate(module.board())) {
        // The plate's LEDs light the glass's edge in their mix.
        const wire::PinMask lit = module.litLeds();
        const QColor edge(lit & wire::plate::kRed ? 255 : 40, lit & wire::plate::kGreen ? 255 : 40,
                          lit & wire::plate::kBlue ? 255 : 40);
        painter.fillRect(panel, edge);
        const int width = std::max(3, std::min(panel.width(), panel.height()) / 16);
        panel.adjust(width, width, -width, -width);
    }
    painter.fillRect(panel, receiver_.backlightLit() ? colours.panel : colours.panelUnlit);
    if (!receiver_.glassShows()) {
        return;  // nothing but the panel
    }
    const int unitsWide = geometry_.columns * kCellWidth + 2 * kBorder;
    const int unitsHigh = geometry_.rows * kCellHeight + 2 * kBorder;
    const double dot = std::min(width() / double(unitsWide), height() / double(unitsHigh));
    const QPointF origin((width() - dot * unitsWide) / 2 + dot * kBorder,
                         (height() - dot * unitsHigh) / 2 + dot * kBorder);
    const double gap = std::max(dot * 0.12, 0.5);

    const std::vector<std::string> rows = controller.rows(geometry_);
    const lcd::CursorView cursor = controller.cursor(geometry_);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < geometry_.rows; ++row) {
        for (int column = 0; column < geometry_.columns; ++column) {
            const auto code = static_cast<std::uint8_t>(rows[row][column]);
            lcd::Glyph glyph =
                lcd::isCgramCode(code) ? controller.cgramGlyph(code) : lcd::romGlyph(code);
            const bool here = cursor.row == row && cursor.column == column;
            if (here && cursor.underline) {
                glyph[7] = 0x1F;
            }
            if (here && cursor.blink && blinkPhase_) {
                glyph.fill(0x1F);
            }
            const QPointF cell =
                origin + QPointF(column * kCellWidth * dot, row * kCellHeight * dot);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const bool lit = glyph[y] & (0x10 >> x);
                    painter.setBrush(lit ? colours.dotOn : colours.dotOff);
                    painter.drawRect(
                        QRectF(cell.x() + x * dot, cell.y() + y * dot, dot - gap, dot - gap));
                }
            }
        }
    }
}
