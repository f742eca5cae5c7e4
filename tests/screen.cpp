#include "screen.h"

#include <algorithm>

namespace {

struct Screen {
    ScreenModel m;
    std::vector<std::vector<std::string>> cells;
    int row = 0;
    int col = 0;
    bool wrap_due = false;  // the last column was written, the cursor held there
};

void down(Screen& s) {
    s.wrap_due = false;
    if (s.row + 1 < s.m.rows) {
        s.row++;
        return;
    }
    s.cells.erase(s.cells.begin());
    s.cells.push_back(std::vector<std::string>(s.m.cols, " "));
}

void put(Screen& s, const std::string& ch, int width) {
    if (s.wrap_due || s.col + width > s.m.cols) {
        s.col = 0;
        down(s);
    }
    s.cells[s.row][s.col] = ch;
    if (width == 2 && s.col + 1 < s.m.cols)
        s.cells[s.row][s.col + 1] = "";
    s.col += width;
    if (s.col >= s.m.cols) {
        if (s.m.wrap_at_once) {
            s.col = 0;
            down(s);
        } else {
            s.col = s.m.cols - 1;
            s.wrap_due = true;
        }
    }
}

}  // namespace

std::vector<std::string> screen_rows(const std::string& bytes, const ScreenModel& m) {
    Screen s;
    s.m = m;
    s.cells.assign(m.rows, std::vector<std::string>(m.cols, " "));
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'D') {
            down(s);
            i += 2;
        } else if (b == '\n') {
            down(s);
            i++;
        } else if (b == '\r') {
            s.col = 0;
            s.wrap_due = false;
            i++;
        } else if (b == '\b') {
            if (!s.wrap_due && s.col > 0)
                s.col--;
            s.wrap_due = false;
            i++;
        } else if (b == '\t') {
            s.col = std::min(s.m.cols - 1, (s.col / 8 + 1) * 8);
            i++;
        } else if (b < 0x20 || b == 0x7F) {
            i++;
        } else {
            size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            put(s, bytes.substr(i, len), b >= 0x80 && m.wide_glyphs ? 2 : 1);
            i += len;
        }
    }
    std::vector<std::string> rows;
    for (auto& cells : s.cells) {
        std::string r;
        for (auto& c : cells)
            r += c;
        rows.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
    }
    rows.push_back("@" + std::to_string(s.row) + "," + std::to_string(s.col));
    return rows;
}

std::string screen_text(const std::vector<std::string>& rows) {
    std::string t;
    for (const std::string& r : rows)
        t += "|" + r + "\n";
    return t;
}
