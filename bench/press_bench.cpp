// How long a press holds testlcd's event loop: the real window and driver
// library, each button's handler timed as it runs, with the display on lcdsim
// paced at 100 kHz and on an lcdsim that is stopped (SIGSTOP). Then Cls pressed
// right after Envoi of a pasted text (1 MiB unless given) at 100 kHz: the time
// from the two presses until lcdsim's glass is clear.
//   press_bench LCDSIM [PASTE_BYTES]
#include <time.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "Morvane.h"
#include "Unit1.h"
#include "lcdsim_process.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The calling thread's own processor time, ms: what a press costs, apart from
// the time other processes of a busy machine take from it.
double threadMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Button {
    const char* name;
    platform::TButton* TForm1::*button;
};

const Button kButtons[] = {
    {"Cls", &TForm1::Button2},     {"Envoi", &TForm1::Button3}, {"Ligne", &TForm1::Button4},
    {"Curseur", &TForm1::Button5}, {"Home", &TForm1::Button6},  {"Auto", &TForm1::Button7},
};

// Each button pressed `rounds` times, in turn, a little apart; prints each one's
// median and longest hold.
void pressEach(const char* scenario, int rounds) {
    std::vector<std::vector<double>> held(std::size(kButtons)), cost(std::size(kButtons));
    std::vector<double> all, allCost;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t b = 0; b < std::size(kButtons); ++b) {
            QPushButton* button = Form1->*kButtons[b].button;
            const double started = threadMs();
            const auto start = Clock::now();
            button->click();
            held[b].push_back(ms(Clock::now() - start));
            cost[b].push_back(threadMs() - started);
            all.push_back(held[b].back());
            allCost.push_back(cost[b].back());
            const auto until = Clock::now() + 30ms;
            while (Clock::now() < until) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto longest = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf(
        "\n%s: each press's hold of the event loop, ms (%d presses each);\n"
        "cpu: the GUI thread's own processor time in it\n",
        scenario, rounds);
    std::printf("%-10s %10s %10s %12s %12s\n", "button", "median", "longest", "cpu median",
                "cpu longest");
    for (std::size_t b = 0; b < std::size(kButtons); ++b) {
        std::printf("%-10s %10.3f %10.3f %12.3f %12.3f\n", kButtons[b].name, median(held[b]),
                    longest(held[b]), median(cost[b]), longest(cost[b]));
    }
    std::printf("%-10s %10.3f %10.3f %12.3f %12.3f\n", "all", median(all), longest(all),
                median(allCost), longest(allCost));
}

bool clear(const testing_support::Frame& frame) {
    return frame.cursor.rfind("0,0 ", 0) == 0 &&
           std::all_of(frame.rows.begin(), frame.rows.end(), [](const std::string& row) {
               return row.find_first_not_of(' ') == std::string::npos;
           });
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: press_bench LCDSIM [PASTE_BYTES]\n");
        return 2;
    }
    const std::size_t pasted = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1u << 20;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("LC_ALL", "C", 1);
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    testing_support::LcdsimProcess paced(argv[1], dir.file("run/paced.sock"),
                                         {"--no-window", "--bus-speed", "100000"}, true);
    testing_support::LcdsimProcess stopped(argv[1], dir.file("run/stopped.sock"), {"--no-window"});
    stopped.stop();

    ::setenv("MORVANE_DEVICE", paced.socket().c_str(), 1);
    int qtArgc = 1;
    platform::TApplication application(qtArgc, argv);
    const auto created = Clock::now();
    application.CreateForm(Form1);  // its creation handler calls LCD_Init
    std::printf("window created, LCD_Init included: %.3f ms (lcdsim at 100 kHz)\n",
                ms(Clock::now() - created));
    pressEach("lcdsim at 100 kHz", 20);

    // Pasted text, Envoi, then Cls at once: the glass must be clear soon after.
    std::string text(pasted, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('!' + i % 94);
    }
    Form1->Edit1->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    const auto pressed = Clock::now();
    Form1->Button3->click();
    const auto envoiHeld = Clock::now() - pressed;
    Form1->Button2->click();
    const auto bothHeld = Clock::now() - pressed;
    const auto frame = paced.waitForFrame(clear, pressed, std::chrono::minutes(15));
    std::printf("\nCls right after Envoi of %zu pasted bytes, lcdsim at 100 kHz:\n", pasted);
    std::printf("Envoi held the event loop %.3f ms, Envoi and Cls %.3f ms\n", ms(envoiHeld),
                ms(bothHeld));
    if (frame) {
        std::printf("the glass was clear %.3f ms after the presses\n",
                    ms(frame->arrived - pressed));
    } else {
        std::printf("the glass was not clear within 15 minutes\n");
    }
    Form1->Edit1->setText("Entrez le texte");

    ::setenv("MORVANE_DEVICE", stopped.socket().c_str(), 1);
    const auto initStart = Clock::now();
    LCD_Init(112);
    std::printf("\nLCD_Init on a stopped lcdsim held its caller %.3f ms\n",
                ms(Clock::now() - initStart));
    pressEach("lcdsim stopped", 10);
    return 0;
}
