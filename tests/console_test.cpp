// The direct console's progress lines, write by write: every line is sent,
// in order, a run's lines in one write, and the last run's with the
// result line. The channels run here on a screen of their own
// (console_platform.cpp), which keeps every byte drawn and counts the
// writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "console/channels.h"
#include "console/render.h"
#include "console_platform.h"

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

// What the screen is sent when every line goes out: the console's text,
// and standard output's with each of its own line feeds as CR LF.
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
    Console() {
        channels_open();
        con_progress_flush();
        fake_screen.clear();
        fake_draws = 0;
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

TEST(ConsoleLines, EveryLineIsSentInOrderAndARunTakesOneWrite) {
    std::mt19937 rng(1729);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int round = 0; round < 200; round++) {
        Console r;
        std::string where = "round " + std::to_string(round);
        size_t writes = 0;
        if (pick(3) == 0) {
            r.out("typed ahead");
            writes++;
        }
        for (int entry = 0, entries = 1 + static_cast<int>(pick(4)); entry < entries; entry++) {
            const std::string& name = names[pick(names.size())];
            if (pick(4) == 0) {
                r.unable(name);
                writes++;
            }
            r.head(name);
            unsigned long total = 0;
            for (size_t run = 0, runs = 1 + pick(4); run < runs; run++) {
                for (size_t line = 0, lines = 1 + pick(150); line < lines; line++) {
                    total += run + 1 == runs && line + 1 == lines ? 1 + pick(16000) : 16000;
                    r.progress(total);
                }
                if (run + 1 < runs)
                    con_progress_flush();
                writes++;  // the last run's with the result line
            }
            r.result(name, total);
        }
        EXPECT_EQ(fake_screen, r.every.bytes) << where;
        EXPECT_EQ(fake_draws, writes) << where;
    }
}

TEST(ConsoleLines, TheLinesGoOutWithTheirResultLineOrAtTheEnd) {
    Console r;
    // A small entry, in one run: its line and its result line in one write.
    r.head("out/A");
    r.progress(1024);
    r.result("out/A", 1024);
    EXPECT_EQ(fake_draws, 1u);
    EXPECT_EQ(fake_screen, "\u25A0 UnPacking out/A ... 1024\r"
                           "\u25A0 UnPacked                          out/A    (1024 bytes)   \r\n");

    // Lines still held when the program ends go out with standard output's
    // text, as a signal's handler sends them.
    fake_screen.clear();
    r.head("out/B");
    r.progress(16000);
    r.progress(16001);
    EXPECT_EQ(fake_screen, "");
    channels_flush();
    EXPECT_EQ(fake_screen, "\u25A0 UnPacking out/B ... 16000\r\u25A0 UnPacking out/B ... 16001\r");
    channels_flush();
    EXPECT_EQ(fake_screen, "\u25A0 UnPacking out/B ... 16000\r\u25A0 UnPacking out/B ... 16001\r");

    // More lines than the buffer holds: they go out in order, a buffer at a
    // time; a head longer than the buffer, on its own.
    for (const std::string& name : {std::string("out/MANY"), "out/" + std::string(20000, 'W')}) {
        Console m;
        m.head(name);
        unsigned long total = 0;
        for (int line = 0; line < 1000; line++)
            m.progress(total += 16000);
        m.result(name, total);
        EXPECT_EQ(fake_screen, m.every.bytes) << name.size();
    }
}
