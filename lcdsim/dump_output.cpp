#include "dump_output.h"

#include <cstdio>

DumpOutput::DumpOutput(int out, std::function<void()> onReaderGone)
    : writer_(out),
      room_(writer_.fd(), QSocketNotifier::Write),
      onReaderGone_(std::move(onReaderGone)) {
    room_.setEnabled(false);
    QObject::connect(&room_, &QSocketNotifier::activated, this,
                     [this] { follow(writer_.resume()); });
}

void DumpOutput::show(std::string frame) {
    if (gone_ || frame == last_) {
        return;
    }
    last_ = frame;
    follow(writer_.write(std::move(frame)));
}

void DumpOutput::follow(lcd::DumpWriter::State state) {
    room_.setEnabled(state == lcd::DumpWriter::State::waiting);
    if (state == lcd::DumpWriter::State::waiting && writer_.skipped() && !saidSkipped_) {
        saidSkipped_ = true;
        std::fprintf(stderr,
                     "lcdsim: the dump's reader lags: frames are left out, and it gets the "
                     "latest when it reads again\n");
    }
    if (state == lcd::DumpWriter::State::gone && !gone_) {
        gone_ = true;
        onReaderGone_();
    }
}
