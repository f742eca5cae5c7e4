// The direct console's progress lines, write by write: a line is left out
// of a write only where the screen after that write is the same as if every
// line had been drawn. The channels run here on a screen of their own
// (console_platform.cpp), where the test tells the console's width and
// keeps every byte drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "console/channels.h"
#include "console/render.h"
#include "console_platform.h"
#include "screen.h"

namespace {

std::string rendered(const std::string& cp437, RenderMode mode) {
    std::string out(render_room(cp437.size()), '\0');
    out.resize(render_cp437(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size(), mode,
                            &out[0]));
    return out;
}

// A name in a message: every byte drawn as its glyph, none acting.
std::string glyphs(const std::string& name) {
    std::string mask(name.size(), 1);
    std::string out(render_room(name.size()), '\0');
    out.resize(render_cp437(reinterpret_cast<const uint8_t*>(name.data()), name.size(),
                            render_console, &out[0], mask.data()));
    return out;
}

// What the screen is sent when every line goes out as it comes: the
// console's text, and standard output's with each of its own line feeds as
// CR LF.
struct EveryLine {
    std::string bytes;
    std::string head;
    void progress(unsigned long count) { bytes += head + std::to_string(count) + "\r"; }
    void console(const std::string& t) { bytes += rendered(t, render_console); }
    void out(const std::string& t) {
        std::string crlf;
        for (char c : t) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        bytes += rendered(crlf, render_text);
    }
};

struct Console {
    EveryLine every;
    ScreenModel model;
    Console() {
        channels_open();
        con_progress_flush();
        fake_screen.clear();
        fake_draws = 0;
    }
    void expect_same_screen(const std::string& where) {
        EXPECT_EQ(screen_rows(fake_screen, model), screen_rows(every.bytes, model))
            << where << "\nsent:\n" << screen_text(screen_rows(fake_screen, model))
            << "every line:\n" << screen_text(screen_rows(every.bytes, model));
    }
    void head(const std::string& name) {
        con_progress_head("\xFE UnPacking %s ... ", name.c_str());
        every.head = rendered("\xFE UnPacking ", render_console) + glyphs(name) +
                     rendered(" ... ", render_console);
    }
    void progress(unsigned long count) {
        con_progress(count);
        every.progress(count);
    }
    void result(const std::string& name, unsigned long total) {
        con_printf("\xFE UnPacked %30s    (%lu bytes)   \r\n", name.c_str(), total);
        std::string pad(name.size() < 30 ? 30 - name.size() : 0, ' ');
        every.console("\xFE UnPacked " + pad);
        every.bytes += glyphs(name);
        every.console("    (" + std::to_string(total) + " bytes)   \r\n");
    }
    void out(const std::string& t) {
        out_text(t.data(), t.size());
        every.out(t);
    }
    void unable(const std::string& name) {
        out_printf("\xFE Unable to extract %s\n", name.c_str());
        every.out("\xFE Unable to extract ");
        every.bytes += glyphs(name);
        every.out("\n");
    }
};

// Names of every kind: short, longer than a narrow screen, with glyphs that
// may take two columns, and with the control bytes the console acts on.
const std::vector<std::string> names = {
    "out/A.TXT",
    "out/" + std::string(70, 'L') + ".BIN",
    "out/A\xA5O\xB0\xB1\xB2.TXT",
    "out/CR\rX",
    "out/BS\b\b\bY",
    "out/LF\nZ",
    "out/BEL\a.TXT",
};

}  // namespace

TEST(ConsoleLines, EveryWriteLeavesTheScreenEveryLineWould) {
    std::mt19937 rng(1729);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const size_t widths[] = {0, 12, 20, 40, 79, 80, 200};
    for (int round = 0; round < 400; round++) {
        Console r;
        fake_columns = widths[pick(7)];
        r.model.cols = fake_columns == 0 ? 80 : static_cast<int>(fake_columns);
        r.model.rows = 6;
        r.model.wide_glyphs = pick(2) == 0;
        r.model.wrap_at_once = pick(2) == 0;
        std::string where = "round " + std::to_string(round);
        if (pick(3) == 0)
            r.out("typed ahead");  // the cursor away from the left edge
        for (int entry = 0, entries = 1 + static_cast<int>(pick(4)); entry < entries; entry++) {
            const std::string& name = names[pick(names.size())];
            if (pick(4) == 0) {
                r.unable(name);
                r.expect_same_screen(where + ", a message");
            }
            r.head(name);
            unsigned long total = 0;
            for (size_t run = 0, runs = 1 + pick(4); run < runs; run++) {
                for (size_t line = 0, lines = 1 + pick(150); line < lines; line++) {
                    total += run + 1 == runs && line + 1 == lines ? 1 + pick(16000) : 16000;
                    r.progress(total);
                }
                if (run + 1 < runs) {
                    con_progress_flush();
                    r.expect_same_screen(where + ", after a run");
                }
            }
            r.result(name, total);
            r.expect_same_screen(where + ", after the result line");
        }
    }
}

TEST(ConsoleLines, OnlyTheLinesLeftInSightAreSent) {
    fake_columns = 80;
    Console r;
    // Where the cursor may stand anywhere, the first line is drawn; a run's
    // lines then take one line, its last, and the last run's line gives way
    // to the result line.
    r.out("? ");
    fake_screen.clear();
    r.head("out/BIG.BIN");
    unsigned long total = 0;
    for (int run = 0; run < 3; run++) {
        for (int line = 0; line < 131; line++)
            r.progress(total += 16000);
        if (run < 2)
            con_progress_flush();
    }
    r.result("out/BIG.BIN", total);
    std::string line = "\u25A0 UnPacking out/BIG.BIN ... ";
    EXPECT_EQ(fake_screen, line + "16000\r" + line + "2096000\r" + line + "4192000\r" +
                               "\u25A0 UnPacked                    out/BIG.BIN    (6288000 bytes)"
                               "   \r\n");

    // Small entries, each in one run: one write each, its result line alone.
    size_t draws = fake_draws;
    fake_screen.clear();
    for (const char* name : {"out/A", "out/B"}) {
        r.head(name);
        r.progress(1024);
        r.result(name, 1024);
    }
    EXPECT_EQ(fake_draws - draws, 2u);
    EXPECT_EQ(fake_screen, "\u25A0 UnPacked                          out/A    (1024 bytes)   \r\n"
                           "\u25A0 UnPacked                          out/B    (1024 bytes)   \r\n");

    // A console whose width is not known gets every line.
    fake_columns = 0;
    fake_screen.clear();
    r.head("out/C");
    r.progress(16000);
    r.progress(16001);
    r.result("out/C", 16001);
    EXPECT_EQ(fake_screen, "\u25A0 UnPacking out/C ... 16000\r\u25A0 UnPacking out/C ... 16001\r"
                           "\u25A0 UnPacked                          out/C    (16001 bytes)   \r\n");
}
