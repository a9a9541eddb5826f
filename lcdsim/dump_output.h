// lcdsim --dump: each new frame of the glass on standard output, written from the
// event loop without ever waiting for the reader (lcdsim/core/dump_writer.h).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <string>

#include "lcdsim/core/dump_writer.h"

class DumpOutput : public QObject {
public:
    // onReaderGone runs once, when the reader has gone or the output failed.
    DumpOutput(int out, std::function<void()> onReaderGone);

    // Writes the frame when it differs from the one before.
    void show(std::string frame);

private:
    void follow(lcd::DumpWriter::State state);

    lcd::DumpWriter writer_;
    QSocketNotifier room_;  // while the reader lags
    std::function<void()> onReaderGone_;
    std::string last_;
    bool gone_ = false;
    bool saidSkipped_ = false;
};
