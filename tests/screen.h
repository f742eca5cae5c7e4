// What a terminal's screen holds after the bytes sent to it: for telling
// whether two streams leave the same screen.
#pragma once

#include <string>
#include <vector>

struct ScreenModel {
    int rows = 25;
    int cols = 200;          // the size pty_start gives the terminal
    bool wide_glyphs = false;  // every character but ASCII takes two columns
    bool wrap_at_once = false;  // after the last column the cursor is on the next row
                                // (a DOS or Windows console), not held there until the
                                // next character comes (a terminal)
};

// The rows, their trailing blanks dropped, and last the cursor's place as
// "@row,column". Understood: UTF-8 characters, CR, LF and ESC D (one row
// down in the same column, scrolling at the bottom), BS (one column left,
// not past the edge), TAB, and BEL, which shows nothing.
std::vector<std::string> screen_rows(const std::string& bytes, const ScreenModel& m = {});

// The rows one per line, for a failure's message.
std::string screen_text(const std::vector<std::string>& rows);
